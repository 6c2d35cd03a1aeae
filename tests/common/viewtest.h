#pragma once

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QImage>
#include <QModelIndex>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QWidget>

// Helpers for the painted list views: mouse moves delivered straight to a
// viewport and single rows rendered into images.

// The page's background behind every row.
inline QColor rowBackground()
{
    return QColor(43, 45, 60);
}

// A mouse move with no button held, as mouse tracking delivers it.
inline void hoverAt(QWidget *viewport, const QPoint &pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

// A double click as the platform delivers it: press, release, double click,
// release. (QTest's own double click sends the double-click event alone.)
inline void doubleClickAt(QWidget *viewport, const QPoint &pos)
{
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, pos);
}

// One row painted by `delegate` at `row` into an image of `size` filled with
// the page background.
inline QImage paintRow(const QAbstractItemDelegate &delegate, const QModelIndex &index,
                       const QRect &row, const QSize &size,
                       QStyle::State extra = QStyle::State_None)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(rowBackground());
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = row;
    option.state = QStyle::State_Enabled | extra;
    delegate.paint(&painter, option, index);
    painter.end();
    return image;
}

// Whether `image` shows the compiled-in picture `file` scaled into `where`,
// pixel for pixel, over a backdrop of colour `under`.
inline bool showsPictureOn(const QImage &image, const QRect &where, const QString &file,
                           const QColor &under)
{
    QImage expected(image.size(), image.format());
    expected.fill(under);
    QPainter painter(&expected);
    painter.drawPixmap(where, QPixmap(QStringLiteral(":/icon/resources/") + file));
    painter.end();
    for (int y = where.top(); y <= where.bottom(); ++y) {
        for (int x = where.left(); x <= where.right(); ++x) {
            if (image.pixel(x, y) != expected.pixel(x, y))
                return false;
        }
    }
    return true;
}

// The same over the page background.
inline bool showsPicture(const QImage &image, const QRect &where, const QString &file)
{
    return showsPictureOn(image, where, file, rowBackground());
}

// Whether every pixel of `area` is still the page background.
inline bool untouched(const QImage &image, const QRect &area)
{
    const QRect inside = area & image.rect();
    const QRgb background = rowBackground().rgb();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (image.pixel(x, y) != background)
                return false;
        }
    }
    return true;
}

// Whether every pixel outside `row` is still the page background.
inline bool untouchedOutside(const QImage &image, const QRect &row)
{
    const QRect all = image.rect();
    return untouched(image, QRect(all.left(), all.top(), all.width(), row.top() - all.top())) &&
           untouched(image, QRect(all.left(), row.bottom() + 1, all.width(),
                                  all.bottom() - row.bottom())) &&
           untouched(image, QRect(all.left(), row.top(), row.left() - all.left(), row.height())) &&
           untouched(image,
                     QRect(row.right() + 1, row.top(), all.right() - row.right(), row.height()));
}
