/*
 * Drives one Displays page, shown once in initTestCase, against eight simulated displays, and each
 * test builds on what the tests before it left, since QtTest runs private slots in the order they
 * are declared. addFromSearch fills the page's model and its store. The later tests poll those
 * rows, tag and filter them, and run jobs on them. The last test reads the journal those jobs
 * wrote. A job starts in an ActionDialog and becomes the page's FleetJob. It is planned first, and
 * then it is applied, retried or reverted through the page's JobPanel.
 */
#include "actiondialog.h"
#include "adddisplaysdialog.h"
#include "displaysfilter.h"
#include "displaysfleet.h"
#include "displaysmodel.h"
#include "displayspagetest.h"
#include "fleetjob.h"
#include "jobpanel.h"
#include "page_displays.h"
#include "statuspoller.h"
#include "tagchips.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace DisplaysPageTest;

// The Displays page against eight simulated displays, one refusing every
// file and one never answering, driven where a user clicks.
class TestPageDisplays : public QObject
{
    Q_OBJECT

private:
    // Indexes follow the order of add in initTestCase, so address(i), name(i) and dataDir(i) all
    // name the same display throughout the run.
    DisplaysFleet mFleet;
    std::unique_ptr<Page_Displays> mPage;
    // Fleet indexes of the two faulty displays; initTestCase gives them their faults, and every
    // other index is healthy.
    enum
    {
        Refusing = 6,
        Silent = 7
    };

    // Valid only between initTestCase, which creates the page, and cleanupTestCase, which destroys
    // it.
    Page_Displays &page() { return *mPage; }

    // The page's job once its plan or run has ended; null when it did not.
    FleetJob *waitForJob(int ms)
    {
        // A job counts as ended once it has left Idle and is no longer running, so both a finished
        // plan (Planned) and a finished run (Done) qualify.
        const bool ended = QTest::qWaitFor(
            [this] {
                return page().job() && !page().job()->isRunning() &&
                       page().job()->stage() != FleetJob::Stage::Idle;
            },
            ms);
        // Returns null on timeout, so callers fail on QVERIFY(job) instead of dereferencing a job
        // that never ended.
        return ended ? page().job() : nullptr;
    }

    // Returns an empty path if the file cannot be opened or is written short; callers check
    // isEmpty before using it.
    QString writeFile(const QString &name, int size)
    {
        QByteArray content(size, '\0');
        // Bytes depend on both position and size. For size 120000, byte 0 is 120000 & 0xff = 192
        // and byte 1 is 120131 & 0xff = 67.
        for (int i = 0; i < size; ++i)
            content[i] = char((i * 131 + size) & 0xff);
        const QString path = QDir(QDir::tempPath()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != size)
            return QString();
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mFleet.isValid());
        for (int i = 0; i < 8; ++i) {
            // Index 6 refuses every file and index 7 never answers; the QVERIFY2 message names the
            // index whose add failed.
            const auto fault = i == Refusing ? DisplaysFleet::RefusesFiles
                               : i == Silent ? DisplaysFleet::NeverAnswers
                                             : DisplaysFleet::Healthy;
            QVERIFY2(mFleet.add(fault), qPrintable(QString::number(i)));
        }
        mPage = std::make_unique<Page_Displays>();
        mPage->resize(1100, 700);
        mPage->show();
        QVERIFY(QTest::qWaitForWindowExposed(mPage.get()));
        QVERIFY(mPage->isStarted());
    }

    // The search lists all eight; one is left unticked and then typed in by
    // address instead.
    void addFromSearch()
    {
        QVERIFY(clickButton(page(), "btn_addDisplays"));
        auto *dialog = page().findChild<AddDisplaysDialog *>();
        QVERIFY(dialog);
        QSignalSpy searched(dialog, &AddDisplaysDialog::searchFinished);
        // The search may take a while; wait up to 20 s for it to report that it has finished.
        QVERIFY(searched.wait(20000));
        auto *found = dialog->findChild<QListWidget *>("list_found");
        // Every fleet display must be found, and each one starts ticked.
        QCOMPARE(found->count(), 8);
        const QString last = mFleet.address(Silent);
        for (int i = 0; i < found->count(); ++i) {
            QListWidgetItem *item = found->item(i);
            QCOMPARE(item->checkState(), Qt::Checked);
            // Found items carry their address in UserRole, which is how the Silent display is
            // picked out to untick.
            if (item->data(Qt::UserRole).toString() == last)
                item->setCheckState(Qt::Unchecked);
        }
        QVERIFY(clickButton(*dialog, "btn_addChecked"));
        // Only the seven ticked displays are added; on failure the page's notice explains why.
        QVERIFY2(page().model()->rowCount() == 7, qPrintable(page().notice()));
        QVERIFY(!page().model()->row(last));
        // The model text comes from what the search reported about the display.
        QCOMPARE(page().model()->row(mFleet.address(0))->entry.model, QString("63K"));

        auto *typed = dialog->findChild<QLineEdit *>("lineEdit_address");
        // Typing the left-out address adds it directly, giving all eight rows.
        QTest::keyClicks(typed, last);
        QVERIFY(clickButton(*dialog, "btn_addAddress"));
        QCOMPARE(page().model()->rowCount(), 8);

        // What is in the inventory now, as a second reader sees it.
        DisplaysStore other;
        QCOMPARE(other.open(), QString());
        QList<DisplayEntry> entries;
        QCOMPARE(other.list(entries), QString());
        QStringList stored;
        for (const DisplayEntry &e : entries)
            stored << e.address;
        // Both lists are sorted because the store's order need not match the fleet's.
        stored.sort();
        QStringList all = mFleet.addresses();
        all.sort();
        QCOMPARE(stored, all);
        QVERIFY(clickButton(*dialog, "btn_addClose"));
    }

    void statusIsPolled()
    {
        page().poller()->pollNow();
        QCOMPARE(page().model()->rowCount(), 8);
        // Only the seven answering displays can reach Online; Silent is checked separately below.
        for (int i = 0; i < 7; ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(int(page().model()->row(mFleet.address(i))->reach),
                                      int(DisplayRow::Reach::Online), 30000);
        }
        const DisplayRow *row = page().model()->row(mFleet.address(0));
        QCOMPARE(row->status.playList, QString("evening.txt"));
        QCOMPARE(row->entry.name, mFleet.name(0));
        // Never answering: one failed poll, then a second before it shows
        // offline.
        page().poller()->pollNow();
        QTRY_COMPARE_WITH_TIMEOUT(int(page().model()->row(mFleet.address(Silent))->reach),
                                  int(DisplayRow::Reach::Offline), 120000);
    }

    void tagsAndChips()
    {
        QVERIFY(editTags(page(), mFleet.address(0), "site=hall floor=2"));
        QVERIFY(editTags(page(), mFleet.address(1), "site=hall"));
        // A comma-separated entry is accepted too, and tags are stored sorted, so "site=shop,
        // floor=2" becomes floor=2 then site=shop.
        QVERIFY(editTags(page(), mFleet.address(2), "site=shop, floor=2"));
        QCOMPARE(page().model()->row(mFleet.address(1))->entry.tags, QStringList{"site=hall"});
        QCOMPARE(page().model()->row(mFleet.address(2))->entry.tags,
                 (QStringList{"floor=2", "site=shop"}));
        QVERIFY2(page().model()->row(mFleet.address(0))->entry.tags ==
                     (QStringList{"floor=2", "site=hall"}),
                 qPrintable(page().notice()));
        // A malformed tag changes nothing and says why.
        QVERIFY(editTags(page(), mFleet.address(3), "noequals"));
        QVERIFY(page().model()->row(mFleet.address(3))->entry.tags.isEmpty());
        QVERIFY2(page().notice().startsWith("Tags not changed"), qPrintable(page().notice()));

        auto *chips = page().findChild<TagChips *>();
        // The chips list each distinct tag once, sorted across all displays.
        QCOMPARE(chips->tags(), (QStringList{"floor=2", "site=hall", "site=shop"}));
        QToolButton *hall = chips->chip("site=hall");
        QVERIFY(hall);
        // The first click includes: only displays tagged site=hall (0 and 1) remain.
        QTest::mouseClick(hall, Qt::LeftButton);
        QStringList shown = shownAddresses(page());
        shown.sort();
        QCOMPARE(shown, (QStringList{mFleet.address(0), mFleet.address(1)}));
        // The second click excludes: 8 - 2 = 6 remain.
        QTest::mouseClick(hall, Qt::LeftButton); // exclude
        QCOMPARE(shownAddresses(page()).size(), 6);
        QVERIFY(!shownAddresses(page()).contains(mFleet.address(0)));
        // Conditions combine: floor=2 without site=hall leaves only display 2.
        QTest::mouseClick(chips->chip("floor=2"), Qt::LeftButton); // and include floor=2
        QCOMPARE(shownAddresses(page()), QStringList{mFleet.address(2)});
        // A third click on a chip clears it. hall has now been clicked three times, and floor=2 is
        // clicked twice more to total three, so every filter is off and all eight show.
        QTest::mouseClick(hall, Qt::LeftButton);
        QTest::mouseClick(chips->chip("floor=2"), Qt::LeftButton);
        QTest::mouseClick(chips->chip("floor=2"), Qt::LeftButton);
        QCOMPARE(shownAddresses(page()).size(), 8);

        // The free text, as typed.
        auto *filter = page().findChild<QLineEdit *>("lineEdit_displaysFilter");
        // The free-text filter matches display names; typing display 4's name leaves only that
        // row.
        QTest::keyClicks(filter, mFleet.name(4));
        QCOMPARE(shownAddresses(page()), QStringList{mFleet.address(4)});
        filter->clear();
        QCOMPARE(shownAddresses(page()).size(), 8);
    }

    // A deploy dropped onto the page: the plan first, nothing sent while it
    // is shown; then applied, the refusing display fails with its reason,
    // and Retry failed serves only that one.
    void deployWithPlanThenRetryFailed()
    {
        // The size is checked again after the deploy, so the whole file must have arrived.
        const QString file = writeFile("promo.bin", 120000);
        QVERIFY(!file.isEmpty());
        const QStringList chosen{mFleet.address(0), mFleet.address(1), mFleet.address(Refusing)};
        QVERIFY(selectRows(page(), chosen));
        // Dropping files onto the selected rows opens the deploy dialog with those files.
        QVERIFY(dropFiles(page(), {file}));
        auto *dialog = page().findChild<ActionDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->files(), QStringList{file});
        // The playlist name typed here is expected to become "fresh.txt" on the displays.
        QTest::keyClicks(dialog->findChild<QLineEdit *>("lineEdit_deployPlayList"), "fresh");
        QVERIFY(clickButton(*dialog, "btn_actionOk"));

        FleetJob *job = waitForJob(60000);
        QVERIFY(job);
        // Confirming only plans the job; it stops at Planned until Apply is clicked.
        QVERIFY2(job->stage() == FleetJob::Stage::Planned, qPrintable(job->error()));
        QCOMPARE(job->plans().size(), 3);
        for (const FleetJob::Outcome &plan : job->plans())
            QVERIFY2(plan.ok, qPrintable(plan.address + ": " + plan.reason));
        // Planning sent nothing.
        for (int i : {0, 1})
            QVERIFY(!QFile::exists(mFleet.dataDir(i) + "/promo.bin"));
        JobPanel *panel = page().jobPanel();
        QVERIFY(panel->itemOf(mFleet.address(0)));

        // Applying sends the file; only the refusing display may fail, and its reason must mention
        // the refusal.
        QVERIFY(clickButton(*panel, "btn_jobApply"));
        QTRY_VERIFY_WITH_TIMEOUT(job->stage() == FleetJob::Stage::Done, 120000);
        QStringList failed = job->failedDevices();
        QCOMPARE(failed, QStringList{mFleet.address(Refusing)});
        for (const FleetJob::Outcome &o : job->results()) {
            if (o.address == mFleet.address(Refusing))
                QVERIFY2(o.reason.contains("refused"), qPrintable(o.reason));
            else
                QVERIFY2(o.ok, qPrintable(o.reason));
        }
        for (int i : {0, 1}) {
            QCOMPARE(QFile(mFleet.dataDir(i) + "/promo.bin").size(), qint64(120000));
            // The page polls the displays when a job ends, and a display
            // serves one control connection at a time: ask until it answers.
            QTRY_COMPARE_WITH_TIMEOUT(DisplaysFleet::playListInUse(mFleet.address(i)),
                                      QString("fresh.txt"), 20000);
        }
        // The refusing display keeps neither the file nor the new playlist.
        QVERIFY(!QFile::exists(mFleet.dataDir(Refusing) + "/promo.bin"));
        QCOMPARE(DisplaysFleet::playListInUse(mFleet.address(Refusing)), QString("evening.txt"));

        // Retry failed replaces the page's job with a new one whose only device is the refusing
        // display, so it fails again.
        QVERIFY(clickButton(*panel, "btn_jobRetryFailed"));
        FleetJob *retry = page().job();
        QVERIFY(retry != job);
        QCOMPARE(retry->devices(), QStringList{mFleet.address(Refusing)});
        QTRY_VERIFY_WITH_TIMEOUT(retry->stage() == FleetJob::Stage::Done, 120000);
        QCOMPARE(retry->failedDevices(), QStringList{mFleet.address(Refusing)});
    }

    // Use playlist on one display, then Revert puts back the one it played.
    void revertPutsBackThePlayList()
    {
        // Display 3 took no part in the deploy, so it still plays evening.txt.
        const QString address = mFleet.address(3);
        // A display serves one control connection at a time, and the page
        // polls: ask until it answers.
        QTRY_COMPARE_WITH_TIMEOUT(DisplaysFleet::playListInUse(address), QString("evening.txt"),
                                  20000);
        QVERIFY(selectRows(page(), {address}));
        QVERIFY(clickButton(page(), "btn_usePlayList"));
        auto *dialog = page().findChild<ActionDialog *>();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit *>("lineEdit_usePlayList"), "morning");
        QVERIFY(clickButton(*dialog, "btn_actionOk"));
        FleetJob *job = waitForJob(60000);
        QVERIFY(job);
        QVERIFY2(job->stage() == FleetJob::Stage::Planned, qPrintable(job->error()));
        QVERIFY(clickButton(*page().jobPanel(), "btn_jobApply"));
        QTRY_VERIFY_WITH_TIMEOUT(job->stage() == FleetJob::Stage::Done, 60000);
        QVERIFY2(job->failedDevices().isEmpty(), qPrintable(job->results().first().reason));
        QTRY_COMPARE_WITH_TIMEOUT(DisplaysFleet::playListInUse(address), QString("morning.txt"),
                                  20000);

        // Revert creates a new job with the command "revert", which puts back the playlist that
        // was playing before the use job.
        QVERIFY(clickButton(*page().jobPanel(), "btn_jobRevert"));
        FleetJob *revert = page().job();
        QCOMPARE(revert->command(), QStringList{"revert"});
        QTRY_VERIFY_WITH_TIMEOUT(revert->stage() == FleetJob::Stage::Done, 60000);
        QVERIFY2(revert->failedDevices().isEmpty(), qPrintable(revert->results().first().reason));
        QTRY_COMPARE_WITH_TIMEOUT(DisplaysFleet::playListInUse(address), QString("evening.txt"),
                                  20000);
    }

    // The journal panel lists the selected displays' changes, newest first.
    void journalOfTheSelection()
    {
        // The journal entries come from the use and revert jobs above, so this test must run after
        // revertPutsBackThePlayList.
        QVERIFY(selectRows(page(), {mFleet.address(3)}));
        auto *journal = page().findChild<QTreeWidget *>("tree_journal");
        QVERIFY2(journal->topLevelItemCount() >= 2,
                 qPrintable(QString::number(journal->topLevelItemCount())));
        // Column 2 holds the command; the newest entry, revert, comes first.
        QCOMPARE(journal->topLevelItem(0)->text(2), QString("revert"));
        QCOMPARE(journal->topLevelItem(1)->text(2), QString("use"));
        // Column 7 of the newest entry is checked for the word "window".
        QVERIFY(journal->topLevelItem(0)->text(7).contains("window"));
    }

    // Destroys the shared page once every test has run.
    void cleanupTestCase() { mPage.reset(); }
};

// Creates the application object and runs the slots in declaration order.
QTEST_MAIN(TestPageDisplays)
#include "tst_page_displays.moc"
