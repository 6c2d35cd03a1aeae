/*
 * Stops wheel turns over value controls inside a scroll area from changing their values unless the
 * control has focus. guardControlsOf creates one guard owned by the area and installs it as an
 * event filter on each qualifying descendant. eventFilter then resends unfocused wheel events to
 * the area's viewport, which scrolls instead.
 */
#include "wheelguard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

namespace {

bool isValueControl(QWidget *w)
{
    return qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QComboBox *>(w) ||
           (qobject_cast<QAbstractSlider *>(w) && !qobject_cast<QScrollBar *>(w));
}

QAbstractScrollArea *scrollAreaOf(QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(p))
            return area;
    }
    return nullptr;
}

} // namespace

WheelGuard::WheelGuard(QAbstractScrollArea *area) : QObject(area), mArea(area) {}

void WheelGuard::guardControlsOf(QAbstractScrollArea *area)
{
    auto *guard = new WheelGuard(area);
    // Only widgets that exist at this call are guarded; controls added later get no filter.
    const QList<QWidget *> widgets = area->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // Controls inside a nested list (a combo box's popup) scroll that list.
        if (!isValueControl(w) || scrollAreaOf(w) != area)
            continue;
        // The wheel alone must not give the focus that lets it change a value.
        if (w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        w->installEventFilter(guard);
    }
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || static_cast<QWidget *>(watched)->hasFocus())
        return false;
    // Sent synchronously to the viewport, then accepted and swallowed so the control never sees
    // it.
    QCoreApplication::sendEvent(mArea->viewport(), event);
    event->accept();
    return true;
}
