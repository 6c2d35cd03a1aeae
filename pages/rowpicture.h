#pragma once

#include <QPixmap>
#include <QString>

// A compiled-in picture of the list rows, by file name; cached so that
// painting a row does not decode it again.
QPixmap rowPicture(const QString &fileName);
