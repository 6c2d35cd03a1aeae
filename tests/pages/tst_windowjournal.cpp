#include "clirun.h"
#include "displaysfleet.h"
#include "displaysstore.h"
#include "page_configuration.h"
#include "page_playlist.h"
#include "windowjournal.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QtTest>

// A change the settings or playlist page applies leaves a journal row,
// marked as the window's, with its before and after.
class TestWindowJournal : public QObject
{
    Q_OBJECT

private:
    DisplaysFleet mFleet;

    QList<DisplaysStore::Change> rows()
    {
        DisplaysStore store;
        QList<DisplaysStore::Change> changes;
        if (!store.open().isEmpty())
            return changes;
        store.changes({mFleet.address(0)}, 100, changes);
        return changes;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mFleet.isValid());
        QVERIFY(mFleet.add());
        QVERIFY(CliRun::connectController(mFleet.address(0),
                                          QString::fromLatin1(DisplaysFleet::kPassword)));
    }

    void resultObjectAsTheCliWritesIt_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("same");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("changed");
        QTest::newRow("done") << 0 << false << true << true;
        QTest::newRow("done, already so") << 0 << true << true << false;
        QTest::newRow("no answer") << 3 << false << false << false;
    }
    void resultObjectAsTheCliWritesIt()
    {
        QFETCH(int, result);
        QFETCH(bool, same);
        QFETCH(bool, ok);
        QFETCH(bool, changed);
        const QJsonObject before{{"brightness", 3}};
        const QJsonObject after = same ? before : QJsonObject{{"brightness", 9}};
        const QJsonObject r =
            WindowJournal::resultObject("10.1.0.1", "ORV", "set", before, after, result);
        QCOMPARE(r.value("ok").toBool(), ok);
        QCOMPARE(r.value("changed").toBool(), changed);
        QCOMPARE(r.value("error").toString().isEmpty(), ok);
        QCOMPARE(r.value("diff").toObject().value("after").toObject(), after);
    }

    void settingsPageSwitch()
    {
        Page_Configuration page;
        page.refreshConfiguration(false);
        page.show();
        auto *autoStart = page.findChild<QCheckBox *>("checkBox_autoStart");
        QVERIFY(autoStart);
        const bool was = autoStart->isChecked();
        const int before = rows().size();
        QTest::mouseClick(autoStart, Qt::LeftButton);
        QTRY_COMPARE(rows().size(), before + 1);
        const DisplaysStore::Change row = rows().first();
        QCOMPARE(row.program, QString("window"));
        QCOMPARE(row.command, QString("set"));
        QCOMPARE(row.result, QString("changed"));
        QCOMPARE(row.device, mFleet.address(0));
        QCOMPARE(row.before.value("autostart").toBool(), was);
        QCOMPARE(row.after.value("autostart").toBool(), !was);
    }

    void playListPageOutput()
    {
        Page_PlayList page;
        page.refresh();
        page.show();
        auto *output = page.findChild<QCheckBox *>("btn_deviceSwitch");
        QVERIFY(output && output->isChecked());
        const int before = rows().size();
        QTest::mouseClick(output, Qt::LeftButton);
        QTRY_COMPARE(rows().size(), before + 1);
        const DisplaysStore::Change row = rows().first();
        QCOMPARE(row.command, QString("output"));
        QCOMPARE(row.after.value("output_on").toBool(), false);
        QCOMPARE(row.result, QString("changed"));
    }
};

QTEST_MAIN(TestWindowJournal)
#include "tst_windowjournal.moc"
