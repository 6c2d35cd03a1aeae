#pragma once

#include <QApplication>
#include <QPointer>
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

// The one visible top-level widget of type T; null when there is none or
// more than one.
template <typename T> T *visibleTopLevel()
{
    T *found = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *t = qobject_cast<T *>(w);
        if (t && t->isVisible()) {
            if (found)
                return nullptr;
            found = t;
        }
    }
    return found;
}

// Answers every modal widget that comes up while it lives, each once, with
// `action`; counts them. Unlike onModal it stops polling when it goes out of
// scope, so an unexpected modal in one test cannot be answered by another.
class ModalAnswerer
{
public:
    explicit ModalAnswerer(std::function<void(QWidget *)> action) : mAction(std::move(action))
    {
        QObject::connect(&mTimer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == mLast)
                return;
            mLast = modal;
            ++mCount;
            mAction(modal);
        });
        mTimer.start(20);
    }
    ModalAnswerer(const ModalAnswerer &) = delete;
    ModalAnswerer &operator=(const ModalAnswerer &) = delete;

    int count() const { return mCount; }

private:
    std::function<void(QWidget *)> mAction;
    QTimer mTimer;
    QPointer<QWidget> mLast; // a deleted modal no longer counts as seen
    int mCount = 0;
};
