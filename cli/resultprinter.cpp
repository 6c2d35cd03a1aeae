/*
 * Turns worker events and results into output in one of three modes fixed at construction. JSON
 * mode writes one compact object per result on standard output. Run view is used for many devices
 * on a terminal, without --json and not for log. It keeps one redrawn progress line on standard
 * error and prints a short ok, changed or failed line per device as it ends. Plain mode prints
 * each result's detail lines, under a "== device" header when there are several devices, and shows
 * single-line progress for events. summary closes the run. mLineOpen tracks an unfinished progress
 * row that must be cleared before any other line is printed.
 */
#include "resultprinter.h"

#include "terminaltext.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <unistd.h>

namespace {

// Each line is flushed at once, so standard output and standard error interleave in the order they
// were printed while workers report.
void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

QString versionsText(const QJsonObject &v)
{
    // A missing version key prints as an empty string.
    return QStringLiteral("core %1, base board %2, FPGA %3")
        .arg(v.value(QStringLiteral("core")).toString(),
             v.value(QStringLiteral("base_board")).toString(),
             v.value(QStringLiteral("fpga")).toString());
}

QStringList statusLines(const QJsonObject &s)
{
    const QJsonObject clock = s.value(QStringLiteral("clock")).toObject();
    const qint64 free = qint64(s.value(QStringLiteral("free_bytes")).toDouble());
    const auto row = [](const char *label, const QString &value) {
        // The -12 field width left-aligns the label in twelve columns, so "angle" becomes "angle"
        // plus seven spaces, then a space and the value.
        return QStringLiteral("%1 %2").arg(QLatin1String(label), -12).arg(value);
    };
    return {
        row("versions", versionsText(s.value(QStringLiteral("versions")).toObject())),
        row("brightness", QString::number(s.value(QStringLiteral("brightness")).toInt())),
        row("angle", QString::number(s.value(QStringLiteral("angle")).toInt())),
        row("autostart", onOff(s.value(QStringLiteral("autostart")).toBool())),
        row("breathing", onOff(s.value(QStringLiteral("breathing")).toBool())),
        row("clock", QStringLiteral("%1 (%2 to %3)")
                         .arg(onOff(clock.value(QStringLiteral("on")).toBool()),
                              clock.value(QStringLiteral("start")).toString(),
                              clock.value(QStringLiteral("stop")).toString())),
        row("free space", QStringLiteral("%1 MB (%2 bytes)").arg(free / (1024 * 1024)).arg(free)),
        row("output", onOff(s.value(QStringLiteral("output_on")).toBool())),
        row("player", s.value(QStringLiteral("player")).toString()),
        row("playlist",
            s.value(QStringLiteral("playlist")).toString().isEmpty()
                ? QStringLiteral("none")
                // One arg() call: a "%1" in the name stays text.
                : QStringLiteral("%1 (item %2)")
                      .arg(s.value(QStringLiteral("playlist")).toString(),
                           QString::number(s.value(QStringLiteral("playing_index")).toInt()))),
    };
}

QString itemLine(const QJsonObject &item)
{
    // The size is taken as the device's text, not a number.
    QString line = QStringLiteral("%1  %2").arg(item.value(QStringLiteral("name")).toString(),
                                                item.value(QStringLiteral("size")).toString());
    if (item.contains(QStringLiteral("cycles")))
        line += QStringLiteral("  x%1").arg(item.value(QStringLiteral("cycles")).toInt());
    return line;
}

QString valueText(const QJsonValue &value)
{
    // Booleans print as on or off, numbers as integers, and objects as a clock-style on/off with a
    // range. Anything else prints as text, with "(none)" when it is empty or absent.
    if (value.isBool())
        return onOff(value.toBool());
    if (value.isDouble())
        return QString::number(value.toInt());
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        if (!o.value(QStringLiteral("on")).toBool())
            return QStringLiteral("off");
        return QStringLiteral("on (%1 to %2)")
            .arg(o.value(QStringLiteral("start")).toString(),
                 o.value(QStringLiteral("stop")).toString());
    }
    const QString text = value.toString();
    return text.isEmpty() ? QStringLiteral("(none)") : text;
}

// The lines of a plan: what a run does, or (--check) would do.
QStringList planLines(const QJsonObject &plan)
{
    // Each planned file prints as "action sent_as (N bytes)".
    QStringList lines;
    for (const QJsonValue &file : plan.value(QStringLiteral("files")).toArray()) {
        const QJsonObject f = file.toObject();
        lines << QStringLiteral("%1 %2 (%3 bytes)")
                     .arg(f.value(QStringLiteral("action")).toString(),
                          f.value(QStringLiteral("sent_as")).toString())
                     .arg(qint64(f.value(QStringLiteral("bytes")).toDouble()));
    }
    const QJsonObject list = plan.value(QStringLiteral("playlist")).toObject();
    if (!list.isEmpty()) {
        const QJsonValue before = list.value(QStringLiteral("before"));
        const QJsonArray after = list.value(QStringLiteral("after")).toArray();
        const QString name = list.value(QStringLiteral("name")).toString();
        // A null "before" means the playlist does not exist yet. Equal lists print one "unchanged"
        // line and no items.
        if (before.isNull())
            lines << QStringLiteral("playlist %1: new").arg(name);
        else if (before.toArray() == after)
            lines << QStringLiteral("playlist %1: unchanged").arg(name);
        else {
            lines << QStringLiteral("playlist %1 before:").arg(name);
            for (const QJsonValue &item : before.toArray())
                lines << QStringLiteral("  ") + itemLine(item.toObject());
            lines << QStringLiteral("playlist %1 after:").arg(name);
        }
        // The after items are listed for a new playlist and for a changed one; an unchanged
        // playlist lists none.
        if (before.isNull() || before.toArray() != after) {
            for (const QJsonValue &item : after)
                lines << QStringLiteral("  ") + itemLine(item.toObject());
        }
    }
    for (const QString &key :
         {QStringLiteral("in_use"), QStringLiteral("output"), QStringLiteral("settings")}) {
        const QJsonObject diff = plan.value(key).toObject();
        const QJsonObject before = diff.value(QStringLiteral("before")).toObject();
        const QJsonObject after = diff.value(QStringLiteral("after")).toObject();
        // Only keys present in "after" are shown. A key missing from "before" prints its old value
        // as "(none)", as in "angle: (none) -> 90".
        for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
            const QString label =
                it.key() == QLatin1String("in_use") ? QStringLiteral("in use") : it.key();
            lines << QStringLiteral("%1: %2 -> %3")
                         .arg(label, valueText(before.value(it.key())), valueText(it.value()));
        }
    }
    if (plan.contains(QStringLiteral("delete")))
        lines << QStringLiteral("delete ") + plan.value(QStringLiteral("delete")).toString();
    return lines;
}

} // namespace

// With 3 devices, standard error a terminal, no --json and command deploy, run view is on; with 1
// device the output is plain. For log, summaries go to standard error so standard output holds
// only log text.
ResultPrinter::ResultPrinter(const CliRequest &request)
    : mJson(request.json), mManyDevices(request.devices.size() > 1),
      mTerminal(::isatty(STDERR_FILENO) == 1),
      mSummaryToStderr(request.command == QLatin1String("log")),
      mRunView(mTerminal && mManyDevices && !mJson && request.command != QLatin1String("log")),
      mRun(int(request.devices.size()))
{
    mRunClock.start();
}

void ResultPrinter::started(const QString &device)
{
    // Outside run view a start prints nothing.
    if (!mRunView)
        return;
    mRun.started(device);
    drawRunLine(false);
}

// At most ten times a second: many workers report at once.
void ResultPrinter::drawRunLine(bool force)
{
    const qint64 now = mRunClock.elapsed();
    // Redraws at most every 100 ms unless forced: after a draw at 0 ms, one at 60 ms is skipped
    // and one at 120 ms is drawn. A negative mLastDrawMs draws at once.
    if (!force && mLastDrawMs >= 0 && now - mLastDrawMs < 100)
        return;
    mLastDrawMs = now;
    progressLine(mRun.line(now), false);
}

// "ok: [device]", "changed: [device]" on standard output, or
// "failed: [device]: reason" on standard error; the details go to --json.
void ResultPrinter::runResult(const QJsonObject &r)
{
    // Erases the open progress row first, so the result line does not share it.
    if (mLineOpen)
        progressLine(QString(), false);
    const QString device = r.value(QStringLiteral("device")).toString();
    const bool ok = r.value(QStringLiteral("ok")).toBool();
    mRun.ended(device, ok);
    if (!ok)
        print(stderr, QStringLiteral("failed: [%1]: %2")
                          .arg(device, r.value(QStringLiteral("error")).toString()));
    else
        print(stdout,
              QStringLiteral("%1: [%2]")
                  .arg(r.value(QStringLiteral("changed")).toBool() ? QStringLiteral("changed")
                                                                   : QStringLiteral("ok"),
                       device));
    // The forced redraw shows this device's end in the counts at once.
    drawRunLine(true);
}

void ResultPrinter::progressLine(const QString &text, bool final)
{
    // When standard error is not a terminal, no progress is written at all, so a redirected stream
    // gets no carriage returns or escape codes.
    if (!mTerminal)
        return;
    // "\r\033[K" returns to column 0 and clears the row. The text is escaped so control characters
    // in device or file names show as text and do not act on the terminal.
    const QByteArray bytes =
        "\r\033[K" + TerminalText::escaped(text).toUtf8() + (final ? "\n" : "");
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
    // A final line ends with a newline and closes the row; any other leaves it open for the next
    // redraw.
    mLineOpen = !final;
}

void ResultPrinter::event(const QString &device, const QJsonObject &event)
{
    const QString kind = event.value(QStringLiteral("event")).toString();
    // In run view every event only updates the shared counts behind the progress line.
    if (mRunView) {
        mRun.event(device, event);
        drawRunLine(false);
        return;
    }
    if (kind == QLatin1String("progress")) {
        // A missing percent reads as -1 and shows no percentage, as in "dev: clip.mp4 converting"
        // against "dev: clip.mp4 converting 40%".
        const int percent = event.value(QStringLiteral("percent")).toInt(-1);
        progressLine(QStringLiteral("%1: %2 %3%4")
                         .arg(device, event.value(QStringLiteral("file")).toString(),
                              event.value(QStringLiteral("stage")).toString(),
                              percent >= 0 ? QStringLiteral(" %1%").arg(percent) : QString()),
                     false);
    } else if (kind == QLatin1String("file")) {
        // A finished file ends its row with a newline, so it stays on screen.
        progressLine(QStringLiteral("%1: %2 %3")
                         .arg(device, event.value(QStringLiteral("sent_as")).toString(),
                              event.value(QStringLiteral("result")).toString()),
                     true);
    }
}

QStringList ResultPrinter::details(const QJsonObject &r)
{
    QStringList lines;
    // A check result shows only its plan and a closing note; its other fields are not printed.
    if (r.value(QStringLiteral("check")).toBool()) {
        lines = planLines(r.value(QStringLiteral("plan")).toObject());
        if (r.value(QStringLiteral("ok")).toBool())
            lines << (r.value(QStringLiteral("changed")).toBool()
                          ? QStringLiteral("(check: nothing changed; the run would change this)")
                          : QStringLiteral("(check: nothing to change)"));
        return lines;
    }
    if (r.contains(QStringLiteral("status")))
        lines += statusLines(r.value(QStringLiteral("status")).toObject());
    // For use, in_use is a string. For deploy it is a boolean, which reads here as an empty string
    // and is handled by the boolean branch below.
    const QString inUse = r.value(QStringLiteral("in_use")).toString();
    for (const QJsonValue &name : r.value(QStringLiteral("playlists")).toArray())
        lines << name.toString() +
                     (name.toString() == inUse ? QStringLiteral("  (in use)") : QString());
    for (const QJsonValue &item : r.value(QStringLiteral("videos")).toArray())
        lines << itemLine(item.toObject());
    for (const QJsonValue &file : r.value(QStringLiteral("files")).toArray()) {
        const QJsonObject f = file.toObject();
        lines << QStringLiteral("%1 -> %2: %3")
                     .arg(f.value(QStringLiteral("file")).toString(),
                          f.value(QStringLiteral("sent_as")).toString(),
                          f.value(QStringLiteral("result")).toString());
    }
    if (r.contains(QStringLiteral("items"))) {
        lines << QStringLiteral("playlist %1:").arg(r.value(QStringLiteral("playlist")).toString());
        for (const QJsonValue &item : r.value(QStringLiteral("items")).toArray())
            lines << QStringLiteral("  ") + itemLine(item.toObject());
    }
    // A string for use, a flag for deploy; playlists marks it in its list.
    if (!inUse.isEmpty() && !r.contains(QStringLiteral("playlists")))
        lines << QStringLiteral("in use: ") + inUse;
    else if (r.value(QStringLiteral("in_use")).toBool())
        lines << QStringLiteral("in use: ") + r.value(QStringLiteral("playlist")).toString();
    // Present when a result carries versions before and after a change.
    if (r.contains(QStringLiteral("before")))
        lines << QStringLiteral("before: ") +
                     versionsText(r.value(QStringLiteral("before")).toObject());
    if (r.contains(QStringLiteral("after")))
        lines << QStringLiteral("after:  ") +
                     versionsText(r.value(QStringLiteral("after")).toObject());
    return lines;
}

void ResultPrinter::result(const QJsonObject &r)
{
    // Run view handles the whole result, including JSON-less detail, with one line.
    if (mRunView) {
        runResult(r);
        return;
    }
    if (mLineOpen)
        progressLine(QString(), false);
    if (mJson) {
        // The JSON encoder escapes control characters itself, so no terminal escaping is applied
        // here.
        print(stdout, QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact)));
        return;
    }
    const QString device = r.value(QStringLiteral("device")).toString();
    const QStringList lines = plainLines(r);
    // A result with nothing to show prints no header either.
    if (lines.isEmpty())
        return;
    if (mManyDevices)
        print(stdout, QStringLiteral("== %1").arg(TerminalText::escaped(device)));
    print(stdout, lines.join(QLatin1Char('\n')));
}

// Every detail line is escaped. The log keeps its own line breaks, and only its control characters
// are escaped.
QStringList ResultPrinter::plainLines(const QJsonObject &r)
{
    QStringList lines;
    for (const QString &line : details(r))
        lines << TerminalText::escaped(line);
    if (r.contains(QStringLiteral("log"))) {
        // Standard output holds the log line by line as the device wrote
        // it, with only its control characters shown escaped.
        QString log = r.value(QStringLiteral("log")).toString();
        // print adds a newline after the joined lines, so the log's own final newline is dropped.
        if (log.endsWith(QLatin1Char('\n')))
            log.chop(1);
        lines << TerminalText::escapedLines(log);
    }
    return lines;
}

void ResultPrinter::summary(const QList<QJsonObject> &results)
{
    // In JSON mode every result was already printed whole, so there is no summary.
    if (mJson)
        return;
    if (mRunView) {
        // Every device had its line as it ended.
        progressLine(QStringLiteral("%1 ok, %2 failed, %3 sent, in %4")
                         .arg(mRun.done())
                         .arg(mRun.failed())
                         .arg(RunProgress::bytesText(mRun.bytes()),
                              RunProgress::durationText(mRunClock.elapsed())),
                     true);
        return;
    }
    for (const QJsonObject &r : results) {
        const QString device = r.value(QStringLiteral("device")).toString();
        if (r.value(QStringLiteral("ok")).toBool()) {
            // For log, standard output keeps the log text alone, so the OK lines go to standard
            // error.
            print(mSummaryToStderr ? stderr : stdout,
                  TerminalText::escaped(QStringLiteral("%1 OK").arg(device)));
            continue;
        }
        // Failures are errors: standard output keeps the results alone.
        print(stderr,
              TerminalText::escaped(QStringLiteral("%1 FAILED: %2")
                                        .arg(device, r.value(QStringLiteral("error")).toString())));
        // The worker's own error output is printed indented under its failure line.
        for (const QJsonValue &line : r.value(QStringLiteral("worker_stderr")).toArray())
            print(stderr, QStringLiteral("  ") + TerminalText::escaped(line.toString()));
    }
}
