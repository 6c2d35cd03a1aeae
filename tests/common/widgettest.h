#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// The child widget of that object name; a form without it is a broken test.
template <typename T> T *child(QObject *o, const char *name)
{
    T *found = o->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Runs `action` on the modal dialog as soon as exec() has put it up, so that
// a test never hangs on modal UI.
inline void onModal(std::function<void(QWidget *)> action)
{
    QTimer::singleShot(0, [action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            QTimer::singleShot(20, [action] { onModal(action); });
            return;
        }
        action(modal);
    });
}
