#pragma once

#include <QObject>

// SIGTERM and SIGINT asking the program to end as closing its window does,
// instead of ending it where it stands: the handler only wakes the event
// loop, which then emits closeRequested().
class CloseSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(CloseSignals)

public:
    explicit CloseSignals(QObject *parent = nullptr);
    ~CloseSignals() override;

signals:
    void closeRequested(int signal);
};
