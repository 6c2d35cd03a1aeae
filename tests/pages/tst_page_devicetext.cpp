#include "multilist.h"
#include "mydialog.h"
#include "page_playlist.h"
#include "playlist.h"
#include "videolist.h"

#include "netnsguard.h"
#include "pagetest.h"
#include "playlistpagefixture.h"
#include "searcheddevice.h"
#include "widgettest.h"

#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTextLayout>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

// What a device names its files and playlists is shown as it is: never
// markup that loads a local file, sizes a dialog off the screen or opens a
// link, and never direction controls that turn the program's own sentence
// around.

namespace {

const QString kProbe = QStringLiteral("probe.png");

// Notes every open of one file from now on.
class OpenWatch
{
public:
    explicit OpenWatch(const QString &path)
    {
        mFd = inotify_init1(IN_NONBLOCK);
        if (mFd >= 0)
            inotify_add_watch(mFd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool valid() const { return mFd >= 0; }
    bool opened() const
    {
        char buffer[4096];
        return ::read(mFd, buffer, sizeof buffer) > 0;
    }

private:
    int mFd = -1;
};

// Records what the desktop would have been asked to open.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    LinkCatcher()
    {
        for (const char *scheme : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~LinkCatcher() override
    {
        for (const char *scheme : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

// Clicks a label at points spread over it, the way a curious user would.
void clickAcross(QLabel *label)
{
    const QRect r = label->rect();
    for (int y = r.top() + 2; y < r.bottom(); y += qMax(4, r.height() / 6)) {
        for (int x = r.left() + 2; x < r.right(); x += qMax(4, r.width() / 24))
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    }
}

// In the laid-out sentence, the program's words before `tail` run left to
// right and its last character stands right of everything else.
bool readsInOrder(const QString &text, const QFont &font, int prefixLength)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    for (int i = 1; i < prefixLength; ++i) {
        if (line.cursorToX(i) < line.cursorToX(i - 1))
            return false;
    }
    const qreal last = line.cursorToX(text.size() - 1);
    for (int i = 0; i < text.size() - 1; ++i) {
        if (line.cursorToX(i) > last)
            return false;
    }
    return true;
}

struct Shown
{
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QSize size;
    QFont font;
};

} // namespace

class TestPageDeviceText : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PlaylistPageFixture> f;

    // Shows `name` where `place` shows a device's text; the widget's text,
    // format and size as shown. Clicks across it while it is up.
    Shown showAt(const QString &place, const QString &name)
    {
        Shown shown;
        auto noteBox = [&shown](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box)
                return;
            shown = {box->text(), box->textFormat(), box->size(), box->font()};
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                shown.font = label->font();
                clickAcross(label);
            }
            box->button(QMessageBox::Cancel)->click();
        };
        if (place == QLatin1String("playlist item question")) {
            f->device.change([&](PlaylistDevice::State &s) { s.contents[0][1].name = name; });
            if (!f->start())
                return shown;
            ModalAnswerer answerer(noteBox);
            f->clickTarget(child<PlayList>(f->page, "listView_playList"), 1, DeleteTarget);
        } else if (place == QLatin1String("video file question")) {
            f->device.change([&](PlaylistDevice::State &s) { s.videos[2].name = name; });
            if (!f->start())
                return shown;
            f->openVideoList();
            ModalAnswerer answerer(noteBox);
            f->clickTarget(child<VideoList>(f->page, "listView_videoList"), 2, DeleteTarget);
        } else if (place == QLatin1String("edited playlist label")) {
            f->device.change([&](PlaylistDevice::State &s) { s.playlists[2] = name; });
            if (!f->start())
                return shown;
            f->openPlaylist(2);
            auto *label = child<QLabel>(f->page, "label_playListName");
            clickAcross(label);
            shown = {label->text(), label->textFormat(), label->sizeHint(), label->font()};
        }
        return shown;
    }

private slots:
    void init()
    {
        f = std::make_unique<PlaylistPageFixture>();
        // A remembered password would skip the prompt the search test answers.
        QFile::remove(QStringLiteral("password.txt"));
        QImage probe(64, 64, QImage::Format_RGB32);
        probe.fill(Qt::red);
        QVERIFY(probe.save(kProbe));
    }

    void cleanup()
    {
        f.reset();
        hideNotices();
    }

    // Every place a device's text is shown, fed every kind of hostile text.
    void hostileNames_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("plain");  // the text as it must read
        QTest::addColumn<QString>("before"); // the program's words before it
        const QString image =
            QStringLiteral("<img src=\"%1\">x.mp4").arg(QDir::current().absoluteFilePath(kProbe));
        const QString font = QStringLiteral("<span style=\"font-size:600px\">BIG</span>");
        const QString link = QStringLiteral(
            "<a href=\"file:///etc/passwd\"><font style=\"font-size:200px\">WWWWWWWW</font></a>");
        const QString rlo = QString(QChar(0x202E)) + QStringLiteral("4pm.live");
        const QString pdiRlo = QString(QChar(0x2069)) + QChar(0x202E) + QStringLiteral("4pm.live");
        const QString hebrew = QString(QChar(0x202E)) + QString::fromUtf8("שלום.mp4");
        const QString delete_ = QStringLiteral("Are you sure to delete ");
        for (const char *place :
             {"playlist item question", "video file question", "edited playlist label"}) {
            const bool label = QLatin1String(place) == QLatin1String("edited playlist label");
            const QString before = label ? QString() : delete_;
            auto row = [&](const char *what, const QString &name, const QString &plain) {
                QTest::addRow("%s: %s", place, what) << place << name << plain << before;
            };
            row("image", image, image);
            row("huge font", font, font);
            row("file link", link, link);
            // A label holds the name alone; among the program's words the
            // direction controls are dropped.
            row("right-to-left override", rlo, label ? rlo : QStringLiteral("4pm.live"));
            row("isolate end, then override", pdiRlo, label ? pdiRlo : QStringLiteral("4pm.live"));
            row("right-to-left name", hebrew,
                label ? hebrew : QString::fromUtf8("\u2068שלום.mp4\u2069"));
        }
    }

    void hostileNames()
    {
        QFETCH(QString, place);
        QFETCH(QString, name);
        QFETCH(QString, plain);
        QFETCH(QString, before);
        OpenWatch watch(QDir::current().absoluteFilePath(kProbe));
        QVERIFY(watch.valid());
        LinkCatcher links;

        const Shown shown = showAt(place, name);
        QCOMPARE(shown.format, Qt::PlainText);
        // The program's words keep their places around the name.
        if (!before.isEmpty() && place != QLatin1String("video file question"))
            QVERIFY(readsInOrder(shown.text, shown.font, before.size()));
        const QString tail = before.isEmpty() ? QString() : QStringLiteral("?");
        if (place == QLatin1String("video file question"))
            QCOMPARE(shown.text, before + plain); // this question has no question mark
        else
            QCOMPARE(shown.text, before + plain + tail);
        QVERIFY2(!watch.opened(), "a file named in the text was opened");
        QCOMPARE(links.opened, QList<QUrl>());
        // Fits on any screen, buttons included.
        QVERIFY2(shown.size.height() < 400, qPrintable(QString::number(shown.size.height())));
    }

    // A device's name as a search reported it, on both pages' labels.
    void searchedDeviceName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("image")
            << QStringLiteral("<img src=\"%1\">Led").arg(QDir::current().absoluteFilePath(kProbe));
        QTest::newRow("huge font") << QStringLiteral("<span style=\"font-size:600px\">Led</span>");
        QTest::newRow("file link")
            << QStringLiteral("<a href=\"file:///etc/passwd\"><span "
                              "style=\"font-size:200px\">WWWWWWWW</span></a>");
    }

    void searchedDeviceName()
    {
        QFETCH(QString, name);
        OpenWatch watch(QDir::current().absoluteFilePath(kProbe));
        QVERIFY(watch.valid());
        LinkCatcher links;
        SearchedDevice searched(name.toUtf8(), "Pa55word");
        QVERIFY(searched.start());

        ShownMainWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        connectFromSearch(w, QStringLiteral("Pa55word"));
        if (QTest::currentTestFailed())
            return;

        auto *playlist = child<QWidget>(&w.window, "page_playList");
        auto *settings = child<QWidget>(&w.window, "page_configuration");
        const QList<QLabel *> labels{child<QLabel>(playlist, "label_deviceName"),
                                     child<QLabel>(settings, "label_deviceName"),
                                     child<QLabel>(settings, "label_hotspotName")};
        for (QLabel *label : labels) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), name);
            QVERIFY(label->sizeHint().height() < 400);
            clickAcross(label);
        }
        QVERIFY2(!watch.opened(), "a file named in the text was opened");
        QCOMPARE(links.opened, QList<QUrl>());
    }

    // The dialogs' own labels never read their text as markup either.
    void dialogsShowPlainText()
    {
        QVERIFY(f->start());
        f->page->popupDialog(UnconnectMode);
        Dialog *d = visibleTopLevel<Dialog>();
        QVERIFY(d);
        QCOMPARE(child<QLabel>(d, "label")->textFormat(), Qt::PlainText);
        MyDialog my;
        my.setAsInfoMode(QStringLiteral("<b>x</b>"));
        QCOMPARE(child<QLabel>(&my, "label")->textFormat(), Qt::PlainText);
        QVERIFY(!child<QLabel>(&my, "label")->openExternalLinks());
    }
};

ORVANE_NETWORK_TEST_MAIN(TestPageDeviceText)
#include "tst_page_devicetext.moc"
