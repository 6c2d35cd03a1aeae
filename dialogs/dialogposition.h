#pragma once

#include <QPoint>

class QWidget;

// Where the pages and the main window put a dialog's top-left corner: 200
// pixels left of and 50 above the centre of the window's geometry.
QPoint dialogPosition(const QWidget &window);
