/*
 * Drives the playlist page against a simulated device holding 300 rows. It checks the exact frames
 * sent when a row near or past the one-byte limit is played or deleted. It also checks the
 * playlist file saved after cycle counts are stepped at the ends of the int range. Device contents
 * are set with change before start, and mark comes after start, just before the click whose frames
 * are compared.
 */
#include "page_playlist.h"
#include "playlist.h"
#include "videolist.h"

#include "netnsguard.h"
#include "playlistdevice.h"
#include "playlistpagefixture.h"
#include "widgettest.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <limits>

using Fixture = PlaylistPageFixture;
using Frames = QList<QByteArray>;

namespace {

// More rows than one byte can count, so rows 255 and 256 both exist in each list.
constexpr int kManyRows = 300;

QByteArray frame(quint8 code, const QByteArray &payload = QByteArray())
{
    return PlaylistDevice::frame(code, payload);
}

// Selector byte first, then only the row's low byte: row 200 gives 0xC8, which a signed char holds
// as -56, and row 256 gives 0x00, the same byte as row 0.
QByteArray rowBytes(int selector, int row)
{
    QByteArray payload;
    payload.append(char(selector));
    payload.append(char(row & 0xFF));
    return payload;
}

} // namespace

// What reaches the device for rows the device can hold but a signed byte
// cannot, and for cycle counts at the ends of their range.
class TestPagePlayListRows : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Fixture> f;

    PlayList *playList() { return child<PlayList>(f->page, "listView_playList"); }
    VideoList *videoList() { return child<VideoList>(f->page, "listView_videoList"); }

private slots:
    // A new fixture for every test function, dropped again in cleanup, so device changes made in
    // one test never reach the next.
    void init() { f = std::make_unique<Fixture>(); }
    void cleanup() { f.reset(); }

    // Play and delete on a row: the bytes the device receives name that row,
    // or nothing is sent where one byte cannot name it.
    void rowCommands_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<Frames>("expected");

        const Frames refresh = Fixture::refreshFrames();
        const QByteArray readVideos = frame(0x0B, rowBytes(3, 0));
        // 127 is the last row a signed byte holds; 128 to 255 need the byte read unsigned. For
        // play the selector is row / 256, which is 0 for all four rows. Deleting a playlist item
        // sends selector 0 and then the refresh's frames; deleting a video sends selector 1 and
        // then re-reads the video list.
        for (int row : {127, 128, 200, 255}) {
            QTest::newRow(qPrintable(QStringLiteral("play row %1").arg(row)))
                << "play" << row << false
                << Frames{frame(0x08, rowBytes(row / 256, row)), frame(0x07)};
            QTest::newRow(qPrintable(QStringLiteral("delete item %1").arg(row)))
                << "delete" << row << true << Frames{frame(0x04, rowBytes(0, row))} + refresh;
            QTest::newRow(qPrintable(QStringLiteral("delete video %1").arg(row)))
                << "video" << row << true << Frames{frame(0x04, rowBytes(1, row)), readVideos};
        }
        // One byte would name row 0 here.
        QTest::newRow("play row 256") << "play" << 256 << false << Frames{};
        // Past 255 nothing is asked either, so no question and no frame.
        QTest::newRow("delete item 256") << "delete" << 256 << false << Frames{};
        QTest::newRow("delete video 256") << "video" << 256 << false << Frames{};
    }

    void rowCommands()
    {
        QFETCH(QString, view);
        QFETCH(int, row);
        QFETCH(bool, asked);
        QFETCH(Frames, expected);

        // Both lists get the same names, clip0.mp4 to clip299.mp4, with video sizes counting up
        // from 1000, before start reads them.
        f->device.change([](PlaylistDevice::State &s) {
            s.contents[0].clear();
            s.videos.clear();
            for (int i = 0; i < kManyRows; ++i) {
                PlayListItem item;
                item.name = QStringLiteral("clip%1.mp4").arg(i);
                item.size = QStringLiteral("1M");
                s.contents[0].append(item);
                VideoItem video;
                video.name = item.name;
                video.size = QStringLiteral("%1").arg(1000 + i);
                s.videos.append(video);
            }
        });
        QVERIFY(f->start());
        QListView *list = playList();
        if (view == QLatin1String("video")) {
            f->openVideoList();
            list = videoList();
        }
        QCOMPARE(list->model()->rowCount(), kManyRows);
        list->scrollTo(list->model()->index(row, 0));
        f->mark();

        QStringList questions;
        {
            // Every modal box must be a QMessageBox, answered Yes with its text kept. The answerer
            // lives only in this block, so it has stopped answering before the comparisons below.
            ModalAnswerer yes([&questions](QWidget *w) {
                auto *box = qobject_cast<QMessageBox *>(w);
                QVERIFY(box);
                questions << box->text();
                box->button(QMessageBox::Yes)->click();
            });
            Fixture::clickTarget(list, row,
                                 view == QLatin1String("play") ? PlayTarget : DeleteTarget);
            // With no frames expected there is nothing to wait for, so a fixed 300 ms gives any
            // stray frame time to arrive.
            if (!expected.isEmpty())
                QVERIFY(f->waitForNewFrames(expected.size()));
            else
                QTest::qWait(300);
        }
        QCOMPARE(f->newFrames(), expected);
        const QString name = QStringLiteral("clip%1.mp4").arg(row);
        QStringList wantQuestions;
        // The question ends with "?" only for playlist items: for playlist row 128 it reads "Are
        // you sure to delete clip128.mp4?".
        if (asked)
            wantQuestions << QStringLiteral("Are you sure to delete ") + name +
                                 (view == QLatin1String("delete") ? "?" : "");
        QCOMPARE(questions, wantQuestions);
        // The playing row moves to the played row only when the play was sent; otherwise it stays
        // at 0.
        if (view == QLatin1String("play"))
            QCOMPARE(playList()->playingIndex(), expected.isEmpty() ? 0 : row);
    }

    // Cycle counts as a device may report them, changed with "+" and "-"
    // on sub-page 0 and saved: what the row shows and the file sent.
    void cyclesAtTheEnds_data()
    {
        QTest::addColumn<int>("cycles");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("shown");

        constexpr int lowest = std::numeric_limits<int>::min();
        constexpr int highest = std::numeric_limits<int>::max();
        // Minus at or below zero gives -1, whether from 0, -7 or the lowest int. Plus at the
        // highest int stays there instead of wrapping, and plus from the lowest adds one.
        QTest::newRow("lowest minus") << lowest << int(CyclesReduceTarget) << -1;
        QTest::newRow("lowest plus") << lowest << int(CyclesAddTarget) << lowest + 1;
        QTest::newRow("below -1 minus") << -7 << int(CyclesReduceTarget) << -1;
        QTest::newRow("zero minus") << 0 << int(CyclesReduceTarget) << -1;
        QTest::newRow("highest plus") << highest << int(CyclesAddTarget) << highest;
        QTest::newRow("highest minus") << highest << int(CyclesReduceTarget) << highest - 1;
    }

    void cyclesAtTheEnds()
    {
        QFETCH(int, cycles);
        QFETCH(int, target);
        QFETCH(int, shown);

        // Only row 1 of the playlist in use changes; rows 0 and 2 keep the counts 1 and 2 seen in
        // the saved file below.
        f->device.change([cycles](PlaylistDevice::State &s) { s.contents[0][1].cycles = cycles; });
        QVERIFY(f->start());
        QCOMPARE(playList()->items().at(1).cycles, cycles);

        Fixture::clickTarget(playList(), 1, RowTarget(target));
        QCOMPARE(playList()->items().at(1).cycles, shown);
        f->click("btn_save");
        QTRY_COMPARE(f->transferred().size(), 1);
        // One "name,size,cycles," line per row, each ending in CRLF; the middle row carries the
        // shown count, e.g. "-1" after minus from 0.
        QCOMPARE(f->transferred().first().content,
                 QByteArray("intro.mp4,1.2M,1,\r\nclip.mp4,12.5M,") + QByteArray::number(shown) +
                     ",\r\noutro.mp4,800K,2,\r\n");
    }
};

ORVANE_NETWORK_TEST_MAIN(TestPagePlayListRows)
#include "tst_page_playlist_rows.moc"
