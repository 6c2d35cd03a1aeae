#pragma once

#include <QObject>

class QAbstractScrollArea;

// On a scrolling page a wheel turn over a value control (spin box, time
// edit, slider, combo box) scrolls the page, unless the control has the
// keyboard focus: passing the mouse over a setting must not change it.
class WheelGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(WheelGuard)

public:
    // Guards every value control inside `area`; the guard lives as its child.
    static void guardControlsOf(QAbstractScrollArea *area);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WheelGuard(QAbstractScrollArea *area);

    QAbstractScrollArea *mArea;
};
