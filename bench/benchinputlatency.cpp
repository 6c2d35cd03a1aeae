// Input latency of the window while the device is being asked something:
// pointer moves are fed through the platform's input queue, as a user's are,
// from a thread of their own every few milliseconds, and each one's delay
// is measured from the moment it was queued to the first repaint of the
// list it hovers; first of all, a deploy to 16 simulated displays from the
// Displays page, the pointer over its table. Run by hand inside a private network namespace
// (scripts/bench-input.sh).

#include "displaysfleet.h"
#include "fleetjob.h"
#include "jobpanel.h"
#include "maincontroller.h"
#include "mainwindow.h"
#include "page_displays.h"
#include "page_playlist.h"
#include "playlist.h"
#include "playlistpagefixture.h"
#include "widgettest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QMutex>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>

namespace {

constexpr int kInputEveryMs = 20;

qint64 nowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed() / 1000000;
}

// Alternates the pointer between two rows of the list, through the queue a
// platform plugin fills, and remembers when each move was queued.
class Injector : public QThread
{
public:
    Injector(QWindow *window, QPoint a, QPoint b) : mWindow(window), mA(a), mB(b) {}
    std::atomic<bool> stop{false};
    QMutex mutex;
    QList<QPair<qint64, QPoint>> queued; // when, and where in the window

protected:
    void run() override
    {
        bool first = true;
        while (!stop) {
            const QPoint at = first ? mA : mB;
            first = !first;
            {
                QMutexLocker lock(&mutex);
                queued.append({nowMs(), at});
            }
            QWindowSystemInterface::handleMouseEvent(mWindow, at, mWindow->mapToGlobal(at),
                                                     Qt::NoButton, Qt::NoButton, QEvent::MouseMove);
            QThread::msleep(kInputEveryMs);
        }
    }

private:
    QWindow *mWindow;
    QPoint mA;
    QPoint mB;
};

// Pairs each delivered move with its queue time, and each repaint of the
// list with the moves delivered before it.
class Meter : public QObject
{
public:
    Meter(Injector *injector, QWidget *viewport) : mInjector(injector), mViewport(viewport) {}
    QList<qint64> delays;
    int moves = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove && watched == mViewport) {
            // A move that changed nothing never arrives: skip to the one
            // queued for this position.
            const QPoint at = static_cast<QMouseEvent *>(event)->windowPos().toPoint();
            ++moves;
            QMutexLocker lock(&mInjector->mutex);
            while (mDelivered < mInjector->queued.size()) {
                const auto next = mInjector->queued.at(mDelivered++);
                if (next.second == at) {
                    mUnpainted.append(next.first);
                    break;
                }
            }
        } else if (event->type() == QEvent::Paint && watched == mViewport) {
            ++paints;
            const qint64 now = nowMs();
            for (qint64 queued : qAsConst(mUnpainted))
                delays.append(now - queued);
            mUnpainted.clear();
        }
        return false;
    }

private:
    Injector *mInjector;
    QWidget *mViewport;
    int mDelivered = 0;
    QList<qint64> mUnpainted;
};

// Waits the way the program's main loop does, without the polling sleeps of
// the test library's waits, which would count against the window.
void runMainLoop(
    int ms, std::function<bool()> done = [] { return false; })
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Figures
{
    int inputs = 0;
    qint64 worst = -1;
    qint64 median = -1;
};

// The pointer goes between the first two rows of `list`.
template <typename Work> Figures measure(PlaylistPageFixture &f, QAbstractItemView *list, Work work)
{
    QWidget *viewport = list->viewport();
    QWindow *window = f.window->windowHandle();
    const QPoint a =
        viewport->mapTo(f.window.get(), list->visualRect(list->model()->index(0, 0)).center());
    const QPoint b =
        viewport->mapTo(f.window.get(), list->visualRect(list->model()->index(1, 0)).center());
    Injector injector(window, a, b);
    Meter meter(&injector, viewport);
    qApp->installEventFilter(&meter);
    injector.start();
    work();
    injector.stop = true;
    injector.wait();
    runMainLoop(300);
    qApp->removeEventFilter(&meter);

    if (meter.delays.isEmpty())
        std::fprintf(stderr,
                     "nothing measured: %d moves and %d repaints of the view, pointer "
                     "between (%d, %d) and (%d, %d), %d rows\n",
                     meter.moves, meter.paints, a.x(), a.y(), b.x(), b.y(),
                     list->model()->rowCount());
    Figures out;
    QList<qint64> d = meter.delays;
    out.inputs = d.size();
    if (!d.isEmpty()) {
        std::sort(d.begin(), d.end());
        out.worst = d.last();
        out.median = d.at(d.size() / 2);
    }
    return out;
}

void report(const char *name, const Figures &f)
{
    std::printf("%-36s inputs %4d   worst %6lld ms   median %5lld ms\n", name, f.inputs,
                static_cast<long long>(f.worst), static_cast<long long>(f.median));
    std::fflush(stdout);
}

QPushButton *button(PlaylistPageFixture &f, const char *name)
{
    return child<QPushButton>(f.page, name);
}

template <typename Work> Figures measure(PlaylistPageFixture &f, Work work)
{
    return measure(f, child<PlayList>(f.page, "listView_playList"), work);
}

// The Displays page deploys one file to every display of `fleet` (plan,
// then the run) while the pointer moves over its table.
Figures measureDeploy(PlaylistPageFixture &f, DisplaysFleet &fleet)
{
    QTest::mouseClick(f.window->findChild<QPushButton *>("menuBtn_displays"), Qt::LeftButton);
    auto *page = f.window->findChild<Page_Displays *>();
    QList<DisplayEntry> entries;
    for (const QString &address : fleet.addresses()) {
        DisplayEntry e;
        e.address = address;
        e.model = QStringLiteral("63K");
        entries << e;
    }
    page->store().add(entries);
    page->reload();
    // The rows laid out, so that the pointer goes between two of them. The
    // meter pairs each move with its queue time: the table's viewport is
    // given moves without a button only while it tracks the pointer (its
    // hover repaint is the same either way).
    runMainLoop(500);
    page->table()->viewport()->setMouseTracking(true);
    QFile file(QStringLiteral("deploy.bin"));
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(256 * 1024, 'd'));
    file.close();
    const QString path = QFileInfo(file).absoluteFilePath();
    bool ran = false;
    const Figures figures = measure(f, page->table(), [&] {
        page->startAction(QStringLiteral("Deploy"), {"deploy", "bench", path}, fleet.addresses(),
                          FleetJob::Rollout());
        // The plan waits for a status round that reaches its displays.
        runMainLoop(300000, [&] { return page->job() && !page->isJobRunning(); });
        FleetJob *job = page->job();
        if (job->stage() != FleetJob::Stage::Planned) {
            std::fprintf(stderr, "no plan: %s\n", qPrintable(job->error()));
            return;
        }
        QTest::mouseClick(page->jobPanel()->findChild<QPushButton *>("btn_jobApply"),
                          Qt::LeftButton);
        runMainLoop(300000, [&] { return !page->isJobRunning(); });
        ran = job->stage() == FleetJob::Stage::Done && job->failedDevices().isEmpty();
        for (const FleetJob::Outcome &o : job->results()) {
            if (!o.ok)
                std::fprintf(stderr, "%s: %s\n", qPrintable(o.address), qPrintable(o.reason));
        }
    });
    if (!ran)
        std::fprintf(stderr, "the deploy did not reach every display\n");
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    // Before the window: the fleet's scratch data directory holds the
    // inventory the Displays page reads.
    DisplaysFleet fleet;
    PlaylistPageFixture f;
    if (!f.start()) {
        std::fprintf(stderr, "could not connect to the scripted device\n");
        return 1;
    }

    // First, while no notice of the slow device below holds the window's
    // input for itself.
    for (int i = 0; i < 16; ++i) {
        if (!fleet.add()) {
            std::fprintf(stderr, "could not start the simulated fleet\n");
            return 1;
        }
    }
    report("deploy to 16 displays", measureDeploy(f, fleet));
    QTest::mouseClick(f.window->findChild<QPushButton *>("menuBtn_playList"), Qt::LeftButton);
    runMainLoop(500);

    const int refreshes = 5;
    report("Refresh (x5)", measure(f, [&] {
               f.mark();
               for (int i = 0; i < refreshes; ++i) {
                   QTest::mouseClick(button(f, "btn_refresh"), Qt::LeftButton);
                   runMainLoop(100);
               }
               runMainLoop(20000, [&] { return f.newFrames().size() >= 3 * refreshes; });
           }));

    QStringList files;
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("batch%1.bin").arg(i);
        QFile file(name);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(64 * 1024, char('a' + i)));
        files << QFileInfo(name).absoluteFilePath();
    }
    report("batch upload of 4 files", measure(f, [&] {
               f.mark();
               MainController::getInstance()->addPlayFile(files);
               // Each finished file makes the page read the playlist again.
               runMainLoop(30000, [&] { return f.newFrames().size() >= 3 * files.size(); });
               runMainLoop(300);
           }));

    f.device.change([](PlaylistDevice::State &s) { s.answerDelayMs = 4000; });
    report("Refresh, each answer after 4 s", measure(f, [&] {
               f.mark();
               QTest::mouseClick(button(f, "btn_refresh"), Qt::LeftButton);
               runMainLoop(30000, [&] { return f.newFrames().size() >= 3; });
               runMainLoop(4500);
           }));

    return 0;
}
