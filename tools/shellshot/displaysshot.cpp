#include "displaysshot.h"

#include "displaysmodel.h"
#include "fleetcli.h"
#include "fleetjob.h"
#include "page_displays.h"
#include "statuspoller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <cstdio>

namespace {

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

bool grabWindow(const QWidget &window, const QString &path)
{
    waitFor([] { return false; }, 400);
    const QRect r = window.frameGeometry();
    const QPixmap shot =
        QApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
    if (shot.isNull() || !shot.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

// Finds the page and its menu button among the window's children and returns false at once if
// either is missing, before anything is run or changed.
bool shootDisplaysPage(QWidget &window, const QString &out, const QString &fleetFile)
{
    auto *page = window.findChild<Page_Displays *>();
    auto *menu = window.findChild<QPushButton *>(QStringLiteral("menuBtn_displays"));
    if (!page || !menu)
        return false;
    window.resize(1280, 760);
    menu->click();
    // As a new user fills the list: the displays that answer a search, with
    // the names they report, then their models and tags from a file.
    QProcess search;
    search.start(FleetCli::programPath(), {QStringLiteral("search"), QStringLiteral("--add")});
    // A search that fails or runs past 30 s is only reported; the import from the file still runs,
    // so the page can still be filled from it.
    if (!search.waitForFinished(30000) || search.exitCode() != 0)
        std::fprintf(stderr, "the search did not add the fleet: %s\n",
                     search.readAllStandardError().constData());
    QString error = page->store().importFile(fleetFile);
    // The search also finds the display the other pages show: only the
    // fleet stays.
    QFile listed(fleetFile);
    // The address is the first space-separated field of each line, trimmed, so a line "abc lobby"
    // yields "abc".
    QStringList fleet;
    if (listed.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!listed.atEnd())
            fleet << QString::fromUtf8(listed.readLine()).section(QLatin1Char(' '), 0, 0).trimmed();
    }
    QList<DisplayEntry> entries;
    // Each store call runs only while error is still empty, so the first failure among import,
    // list and remove is the one reported.
    if (error.isEmpty())
        error = page->store().list(entries);
    QStringList others;
    for (const DisplayEntry &e : qAsConst(entries)) {
        if (!fleet.contains(e.address))
            others << e.address;
    }
    // Remove is called only when some listed entry is missing from the file.
    if (error.isEmpty() && !others.isEmpty())
        error = page->store().remove(others);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "cannot list the fleet: %s\n", qPrintable(error));
        return false;
    }
    page->reload();
    page->poller()->pollNow();
    DisplaysModel *model = page->model();
    // The poll counts as done only when the model has rows and none of them is still Unknown; an
    // empty model keeps this waiting the full 30 s.
    const bool polled = waitFor(
        [model] {
            for (int i = 0; i < model->rowCount(); ++i) {
                if (model->rowAt(i).reach == DisplayRow::Reach::Unknown)
                    return false;
            }
            return model->rowCount() > 0;
        },
        30000);
    // A late fleet does not stop the shots, but it makes the function return false.
    if (!polled)
        std::fprintf(stderr, "the fleet did not answer in time\n");
    // Two of the lobby displays chosen, their journal below.
    const QStringList all = model->addresses();
    // mid(0, 2) takes at most the first two addresses, fewer if the model has fewer rows.
    page->selectAddresses(all.mid(0, 2));
    bool ok = grabWindow(window, out + QStringLiteral("/screenshot-displays.png"));

    page->startAction(QStringLiteral("Use playlist"), {QStringLiteral("use"), "morning"},
                      all.mid(0, 2), FleetJob::Rollout());
    // The plan waits for a status round that reaches its displays.
    waitFor([page] { return page->job() && !page->isJobRunning(); }, 60000);
    ok &= grabWindow(window, out + QStringLiteral("/screenshot-displays-plan.png"));
    // Both grabs must succeed and every display must have answered for the function to return
    // true.
    return ok && polled;
}
