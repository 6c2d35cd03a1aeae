/*
 * Runs MainController's three ways of connecting against simulator processes: by model in normal
 * mode, by a searched device name in net mode, and by a typed address in net mode. All cases share
 * the singleton controller and the password.txt file in the working directory, and Qt Test runs
 * them in declaration order. initTestCase removes the file, netModeFromSearchRemembersPassword
 * writes it, netModeByTypedAddress needs the record written there, and
 * impostorWithRememberedNameGetsNoPassword accepts either state. Results come from return values,
 * from connectToDeviceEnd through waitForConnectEnd, and from the simulator's own output log.
 */
#include "connectresult.h"
#include "e2e.h"
#include "maincontroller.h"
#include "netnsguard.h"
#include "simprocess.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

// The three ways of connecting, against the simulated device.
class TestE2eConnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Passwords remembered by an earlier run would answer for the user.
        QFile::remove(QStringLiteral("password.txt"));
    }

    void normalModeByModel()
    {
        SimProcess sim;
        MainController *c = MainController::getInstance();
        // startAndConnect names the simulated device "ORV_57M_4G", which is the name is4gDevice is
        // checked against below.
        QCOMPARE(E2e::startAndConnect(sim, c, "192.168.43.1", "57M_4G"),
                 int(ConnectResult::Connected));
        QVERIFY(c->isDeviceConnected());
        QVERIFY(c->is4gDevice());

        QString name;
        QList<PlayListItem> items;
        int playing = -1;
        c->getUsingPlayList(name, items, playing);
        QVERIFY2(name.endsWith(QLatin1String(".txt")), qPrintable(name));
        QVERIFY(!items.isEmpty());
        // The simulator's log shows that the playlist request reached the device with selector 3.
        QVERIFY(sim.output().contains(QLatin1String("GetUsingPlayList selector=3")));
    }

    void netModeFromSearchRemembersPassword()
    {
        SimProcess sim;
        QVERIFY(sim.start({"--address", "192.168.2.1", "--mode", "net", "--name", "ORV_63M_A",
                           "--password", "24681357"}));
        MainController *c = MainController::getInstance();
        QSignalSpy found(c, &MainController::deviceSearchResult);
        c->searchDevice();
        // Only this simulator runs, so the search yields exactly one result, carrying the device
        // name as its first argument.
        QCOMPARE(found.count(), 1);
        QCOMPARE(found.first().first().toString(), QStringLiteral("ORV_63M_A"));

        QCOMPARE(c->connectToDeviceBySeachedResult(QStringLiteral("ORV_63M_A")),
                 int(ConnectResult::Started));
        // password.txt was removed in initTestCase, so nothing is remembered and the first attempt
        // stops at PasswordNeeded.
        QCOMPARE(E2e::waitForConnectEnd(c), int(ConnectResult::PasswordNeeded));
        QSignalSpy end(c, &MainController::connectToDeviceEnd);
        // sendPassword returns the result and also emits connectToDeviceEnd exactly once. A
        // refused password must not be written to password.txt.
        QCOMPARE(c->sendPassword(QStringLiteral("13572468")), int(ConnectResult::PasswordRefused));
        QCOMPARE(end.count(), 1);
        QCOMPARE(end.first().first().toInt(), int(ConnectResult::PasswordRefused));
        QVERIFY(!QFile::exists(QStringLiteral("password.txt")));

        end.clear();
        QCOMPARE(c->sendPassword(QStringLiteral("24681357")), int(ConnectResult::Connected));
        QCOMPARE(end.count(), 1);
        QCOMPARE(end.first().first().toInt(), int(ConnectResult::Connected));

        QFile file(QStringLiteral("password.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The record is "name,password,address" followed by a newline, and the file may be read
        // and written only by its owner.
        QCOMPARE(file.readAll(), QByteArray("ORV_63M_A,24681357,192.168.2.1\n"));
        QCOMPARE(file.permissions(),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

        // The next connection to it sends the remembered password by itself.
        QCOMPARE(c->connectToDeviceBySeachedResult(QStringLiteral("ORV_63M_A")),
                 int(ConnectResult::Started));
        QCOMPARE(E2e::waitForConnectEnd(c), int(ConnectResult::Connected));
        // The remembered password is sent without being typed, yet its text must never show up in
        // the simulator's output.
        QVERIFY(!sim.output().contains(QLatin1String("24681357")));
    }

    void netModeByTypedAddress()
    {
        // A searched device's remembered password also serves its typed address.
        SimProcess searched;
        QVERIFY(searched.start({"--address", "192.168.2.1", "--mode", "net", "--name", "ORV_63M_A",
                                "--password", "24681357"}));
        MainController *c = MainController::getInstance();
        c->connectToDeviceInNetMode(QStringLiteral("192.168.2.1"), QStringLiteral("63M"));
        QCOMPARE(E2e::waitForConnectEnd(c), int(ConnectResult::Connected));

        // An address no search found needs the password typed.
        SimProcess other;
        QVERIFY(other.start({"--address", "192.168.0.1", "--mode", "net", "--name", "ORV_120K_B",
                             "--password", "87654321"}));
        c->connectToDeviceInNetMode(QStringLiteral("192.168.0.1"), QStringLiteral("120K"));
        QCOMPARE(E2e::waitForConnectEnd(c), int(ConnectResult::PasswordNeeded));
        QSignalSpy end(c, &MainController::connectToDeviceEnd);
        QCOMPARE(c->sendPassword(QStringLiteral("87654321")), int(ConnectResult::Connected));
        QCOMPARE(end.count(), 1);
        QCOMPARE(end.first().first().toInt(), int(ConnectResult::Connected));
        QVERIFY(other.output().contains(QLatin1String("password accepted")));
    }

    // Regression: another machine that answered the search with a remembered
    // device name received that device's password.
    void impostorWithRememberedNameGetsNoPassword()
    {
        MainController *c = MainController::getInstance();
        {
            SimProcess device;
            QVERIFY(device.start({"--address", "192.168.2.1", "--mode", "net", "--name",
                                  "ORV_63M_A", "--password", "24681357"}));
            c->searchDevice();
            QCOMPARE(c->connectToDeviceBySeachedResult(QStringLiteral("ORV_63M_A")),
                     int(ConnectResult::Started));
            // The outcome depends on whether an earlier case left the record, so both outcomes are
            // accepted, but each must end Connected.
            const int ret = E2e::waitForConnectEnd(c);
            // Remembered by an earlier case, or typed now.
            if (ret == ConnectResult::PasswordNeeded)
                QCOMPARE(c->sendPassword(QStringLiteral("24681357")),
                         int(ConnectResult::Connected));
            else
                QCOMPARE(ret, int(ConnectResult::Connected));
        }
        const QByteArray remembered = "ORV_63M_A,24681357,192.168.2.1\n";
        QFile file(QStringLiteral("password.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), remembered);
        file.close();

        SimProcess impostor;
        // The impostor answers the search with the remembered name but from another address and
        // with another password.
        QVERIFY(impostor.start({"--address", "192.168.0.1", "--mode", "net", "--name", "ORV_63M_A",
                                "--password", "11112222"}));
        QSignalSpy found(c, &MainController::deviceSearchResult);
        c->searchDevice();
        QCOMPARE(found.count(), 1);
        QCOMPARE(c->connectToDeviceBySeachedResult(QStringLiteral("ORV_63M_A")),
                 int(ConnectResult::Started));
        // Because the address differs from the one in the record, the controller asks for a
        // password instead of sending the remembered one.
        QCOMPARE(E2e::waitForConnectEnd(c), int(ConnectResult::PasswordNeeded));
        // It was connected to, and answered before the result came, so a
        // password it had been sent would be in its log by now.
        QTRY_VERIFY(impostor.output().contains(QLatin1String("control connection from")));
        // The check waits for the connection line first. If neither "accepted" nor "refused"
        // appears after that, no password of any kind reached the impostor.
        QVERIFY2(!impostor.output().contains(QLatin1String("password accepted")) &&
                     !impostor.output().contains(QLatin1String("password refused")),
                 qPrintable(impostor.output()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The record must be untouched by the impostor attempt.
        QCOMPARE(file.readAll(), remembered);
    }
};

ORVANE_NETWORK_TEST_MAIN(TestE2eConnect)
#include "tst_e2e_connect.moc"
