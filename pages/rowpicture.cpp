/*
 * Loads pictures under the :/icon/resources/ prefix through the global QPixmapCache, keyed by the
 * full resource path.
 */
#include "rowpicture.h"

#include <QPixmapCache>

QPixmap rowPicture(const QString &fileName)
{
    const QString path = QStringLiteral(":/icon/resources/") + fileName;
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap)) {
        pixmap.load(path);
        QPixmapCache::insert(path, pixmap);
    }
    return pixmap;
}
