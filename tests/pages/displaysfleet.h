#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class SimProcess;

// Simulated displays for the Displays page's tests, each on a loopback
// address of its own in the test's namespace, all with one password (given
// to orvane-cli through the environment), and a scratch data and cache
// directory so that the fleet database is the test's own.
class DisplaysFleet final
{
public:
    enum Fault
    {
        Healthy,
        RefusesFiles,
        NeverAnswers,
    };

    DisplaysFleet();
    ~DisplaysFleet();
    DisplaysFleet(const DisplaysFleet &) = delete;
    DisplaysFleet &operator=(const DisplaysFleet &) = delete;

    bool isValid() const;
    // Starts a display at the next address; false when it did not come up.
    bool add(Fault fault = Healthy);
    int count() const;
    QString address(int i) const;
    QStringList addresses() const;
    QString name(int i) const;
    // Where the display keeps its files.
    QString dataDir(int i) const;
    void stop(int i);
    bool restart(int i);
    // The playlist in use, as orvane-cli status reads it ("" when none came).
    static QString playListInUse(const QString &address);

    static const char *const kPassword;

private:
    struct Display;
    bool start(Display &display);

    QTemporaryDir mHome;
    QList<std::shared_ptr<Display>> mDisplays;
};
