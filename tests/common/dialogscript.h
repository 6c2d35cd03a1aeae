#pragma once

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <memory>

// Answers the program's blocking MyDialogs in order, by clicking "ok" or
// "cancel" the way a user would, and notes what each one showed as
// "answer|WxH|x,y|text". Stops answering when it goes out of scope, so that
// a dialog nobody expected stays up and fails the test that raised it.
class DialogScript
{
public:
    explicit DialogScript(const QStringList &answers) : mAnswers(answers) { poll(); }
    ~DialogScript() { *mAlive = false; }
    DialogScript(const DialogScript &) = delete;
    DialogScript &operator=(const DialogScript &) = delete;

    QStringList seen;

    static QString describe(const QString &answer, const QSize &size, const QPoint &pos,
                            const QString &text)
    {
        return QStringLiteral("%1|%2x%3|%4,%5|%6")
            .arg(answer)
            .arg(size.width())
            .arg(size.height())
            .arg(pos.x())
            .arg(pos.y())
            .arg(text);
    }

private:
    void poll()
    {
        if (mIndex >= mAnswers.size())
            return;
        QTimer::singleShot(10, [this, alive = mAlive] {
            if (!*alive)
                return;
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->inherits("MyDialog")) {
                poll();
                return;
            }
            const QString answer = mAnswers.at(mIndex++);
            auto *label = modal->findChild<QLabel *>(QStringLiteral("label"));
            auto *button = modal->findChild<QPushButton *>(answer == QLatin1String("ok")
                                                               ? QStringLiteral("btn_ok")
                                                               : QStringLiteral("btn_cancel"));
            seen << describe(answer, modal->size(), modal->pos(),
                             label ? label->text() : QStringLiteral("<no label>"));
            if (button)
                QTest::mouseClick(button, Qt::LeftButton);
            poll();
        });
    }

    QStringList mAnswers;
    int mIndex = 0;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
