// The playlist page's edit sub-page: a new playlist's name, an edited
// playlist saved, and the rows' targets there.

#include "dialog.h"
#include "maincontroller.h"
#include "mainwindow.h"
#include "multilist.h"
#include "mydialog.h"
#include "netnsguard.h"
#include "page_playlist.h"
#include "pagetest.h"
#include "playlist.h"
#include "playlistpagetest.h"
#include "playlistrecords.h"
#include "ssdpresponder.h"
#include "transferpeer.h"
#include "videolist.h"
#include "widgettest.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

// Shares the fixture and helpers of PlaylistPageTest with TestPagePlayList; each test here
// connects first with f->start().
class TestPagePlayListEdit : public PlaylistPageTest
{
    Q_OBJECT

private slots:
    void editSubPageStates()
    {
        QVERIFY(f->start());
        // Opening an existing list (the third) shows its name in the label and hides the name
        // field.
        f->openPlaylist(2);
        QCOMPARE(child<QLabel>(f->page, "label_editList")->text(), QStringLiteral("Edit list"));
        QVERIFY(child<QLineEdit>(f->page, "lineEdit_playListName")->isHidden());
        QCOMPARE(child<QLabel>(f->page, "label_playListName")->text(), QStringLiteral("list3.txt"));
        QCOMPARE(editList()->items(),
                 (QList<PlayListItem>{item("logo.mp4", "300K", 5), item("clip.mp4", "12.5M", 1)}));
        // The edit list never marks a playing row.
        QCOMPARE(int(editList()->playingIndex()), -1);

        f->click("btn_back_editList");
        f->click("btn_add_2");
        // A new list offers the name "demo" in a visible field, hides the label and starts with no
        // rows.
        QCOMPARE(child<QLabel>(f->page, "label_editList")->text(), QStringLiteral("Add new list"));
        QCOMPARE(child<QLineEdit>(f->page, "lineEdit_playListName")->text(),
                 QStringLiteral("demo"));
        QVERIFY(child<QLineEdit>(f->page, "lineEdit_playListName")->isVisible());
        QVERIFY(child<QLabel>(f->page, "label_playListName")->isHidden());
        QVERIFY(editList()->items().isEmpty());
    }

    // The name rules of a new playlist, checked by the file the device
    // receives on the transfer port.
    void newPlaylistName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("fileName");
        QTest::addColumn<QString>("refusal");
        // The refusal texts must match the dialog text exactly.
        const QString tooLong = QStringLiteral("Playlist name cannot be longer than 25.");
        const QString empty = QStringLiteral("Name cannot be empty!");
        const QString duplicate = QStringLiteral("Duplicate plalist name!");
        QTest::newRow("as offered") << "demo" << QByteArray("demo.txt") << "";
        // Blanks around the name are trimmed, and each inner space becomes one underscore, for
        // example "a b  c" gives "a_b__c.txt".
        QTest::newRow("blanks around") << "  my list \t" << QByteArray("my_list.txt") << "";
        QTest::newRow("inner spaces") << "a b  c" << QByteArray("a_b__c.txt") << "";
        // An ending in any case becomes ".txt", so "abc.TXT" gives "abc.txt".
        QTest::newRow("upper-case ending") << "abc.TXT" << QByteArray("abc.txt") << "";
        QTest::newRow("25 characters")
            << QString(25, QLatin1Char('n')) << QByteArray(25, 'n') + ".txt"
            << "";
        QTest::newRow("26 characters") << QString(26, QLatin1Char('n')) << QByteArray() << tooLong;
        // The limit of 25 counts the ending: 21 letters plus ".txt" is 25 and passes, while 22
        // plus ".txt" is 26 and is refused.
        QTest::newRow("25 with the ending")
            << QString(21, QLatin1Char('n')) + ".txt" << QByteArray(21, 'n') + ".txt"
            << "";
        QTest::newRow("26 with the ending")
            << QString(22, QLatin1Char('n')) + ".txt" << QByteArray() << tooLong;
        // 13 letters, a space and 12 letters make 26, still too long after the space is replaced.
        QTest::newRow("26 after replacing")
            << QString(13, QLatin1Char('n')) + " " + QString(12, QLatin1Char('n')) << QByteArray()
            << tooLong;
        QTest::newRow("empty") << "" << QByteArray() << empty;
        QTest::newRow("all blank") << "   " << QByteArray() << empty;
        // A name that is only ".txt" counts as empty.
        QTest::newRow("only the ending") << ".txt" << QByteArray() << empty;
        QTest::newRow("duplicate") << "list2" << QByteArray() << duplicate;
        // Duplicates are matched with the ending ignoring case but the name keeping case, so
        // "list2.TXT" is refused while "LIST2" is new.
        QTest::newRow("duplicate with ending") << "list2.TXT" << QByteArray() << duplicate;
        QTest::newRow("other case is new") << "LIST2" << QByteArray("LIST2.txt") << "";
    }

    void newPlaylistName()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, fileName);
        QFETCH(QString, refusal);
        QVERIFY(f->start());
        // Starts a new list with videos picked from rows 3 and 0.
        newPlaylistWith({3, 0});
        auto *line = child<QLineEdit>(f->page, "lineEdit_playListName");
        line->clear();
        QTest::keyClicks(line, typed);
        QSignalSpy starts(MainController::getInstance(), &MainController::startSendFiles);

        // Starts true, so the check below fails if the handler never ran.
        bool enabledAtStart = true;
        connect(MainController::getInstance(), &MainController::startSendFiles, f->page,
                [&] { enabledAtStart = button("btn_save_editList")->isEnabled(); });

        QString shown;
        // Accepts any MyDialog and stores its text in shown; answerer.count() tells how many
        // appeared.
        ModalAnswerer answerer(answerMyDialog(true, &shown));
        f->click("btn_save_editList");

        // On a refusal the user stays on edit sub-page 3 with the typed text and both buttons
        // usable, and no upload starts.
        if (!refusal.isEmpty()) {
            QCOMPARE(answerer.count(), 1);
            QCOMPARE(shown, refusal);
            QCOMPARE(starts.count(), 0);
            QCOMPARE(f->subPage(), 3);
            QCOMPARE(line->text(), typed);
            QVERIFY(button("btn_save_editList")->isEnabled());
            QVERIFY(button("btn_back_editList")->isEnabled());
            QCOMPARE(f->transfer.connectionCount(), 0);
            return;
        }
        QCOMPARE(answerer.count(), 0);
        // A valid name returns to sub-page 1.
        QCOMPARE(f->subPage(), 1);
        // Disabled while the upload starts, enabled by its end report.
        QCOMPARE(starts.count(), 1);
        QCOMPARE(enabledAtStart, false);
        QTRY_COMPARE_WITH_TIMEOUT(f->transferred().size(), 1, 5000);
        const TransferPeer::Transfer file = f->transferred().first();
        QCOMPARE(file.name, fileName);
        // Picked in row order, whatever order they were ticked in.
        QCOMPARE(file.content, QByteArray("intro.mp4,1000,1,\r\nnight.mp4,1003,1,\r\n"));
        QTRY_VERIFY(button("btn_save_editList")->isEnabled());
    }

    // Saving an opened playlist keeps its name; cycles and order as edited.
    void saveEditedPlaylist()
    {
        QVERIFY(f->start());
        f->openPlaylist(2);
        // logo's cycles go from 5 to 6, and moving clip up puts it first.
        f->clickTarget(editList(), 0, CyclesAddTarget);
        f->clickTarget(editList(), 1, UpTarget);
        f->click("btn_add_editList");
        // Ticking video row 2 (outro) appends it at the end with its video size and 1 cycle.
        f->clickTarget(videoList(), 2, CheckBoxTarget);
        f->click("btn_ok_videoList");
        f->click("btn_save_editList");
        QCOMPARE(f->subPage(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(f->transferred().size(), 1, 5000);
        const TransferPeer::Transfer file = f->transferred().first();
        QCOMPARE(file.name, QByteArray("list3.txt"));
        QCOMPARE(file.content,
                 QByteArray("clip.mp4,12.5M,1,\r\nlogo.mp4,300K,6,\r\noutro.mp4,1002,1,\r\n"));
    }

    void okWithNothingTicked()
    {
        QVERIFY(f->start());
        f->openPlaylist(0);
        const QList<PlayListItem> before = editList()->items();
        QCOMPARE(before.size(), 3);
        f->click("btn_add_editList");
        f->mark();
        f->click("btn_ok_videoList");
        // OK with nothing ticked stays on the edit sub-page with unchanged rows and sends nothing.
        QCOMPARE(f->subPage(), 3);
        QCOMPARE(editList()->items(), before);
        QVERIFY(f->newFrames().isEmpty());
    }

    // On the edit sub-page the rows' delete and play targets do nothing.
    void editRowTargetsDoNothing()
    {
        QVERIFY(f->start());
        f->openPlaylist(0);
        const QList<PlayListItem> before = editList()->items();
        f->mark();
        QString asked;
        // Any message box is answered Yes, so a delete confirmation would be counted and would go
        // ahead.
        ModalAnswerer answerer(answerBox(QMessageBox::Yes, &asked));
        f->clickTarget(editList(), 1, DeleteTarget);
        f->clickTarget(editList(), 1, PlayTarget);
        QTest::qWait(300); // a queued reaction would have come by now
        QCOMPARE(answerer.count(), 0);
        QVERIFY(f->newFrames().isEmpty());
        QCOMPARE(editList()->items(), before);
        // Save of the list in use stays disabled, so no row change was recorded.
        QVERIFY(!button("btn_save")->isEnabled());
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
ORVANE_NETWORK_TEST_MAIN(TestPagePlayListEdit)
#include "tst_page_playlist_edit.moc"
