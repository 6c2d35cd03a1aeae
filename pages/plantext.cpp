/*
 * Turns one display's JSON plan or result into readable lines. lines() walks the plan in a fixed
 * order: files, playlist, delete, playlist in use, then the output and settings diffs. When there
 * is no plan, it falls back to the result's own diff. Each helper appends to the shared
 * QStringList. A playlist's item lines start with kIndent, which is how summary() tells them apart
 * and leaves them out of its "; "-joined row text. Every phrase goes through tr() in the
 * "PlanText" context.
 */
#include "plantext.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonValue>

namespace {

const QString kArrow = QStringLiteral(" → ");
const QString kIndent = QStringLiteral("  ");

// Every phrase here translates in the one "PlanText" context, whichever class calls in.
QString tr(const char *text)
{
    return QCoreApplication::translate("PlanText", text);
}

// The singular is a phrase of its own for translators: 1 gives "1 item", 3 gives "3 items".
QString itemsText(int n)
{
    return n == 1 ? tr("1 item") : tr("%1 items").arg(n);
}

// Below 1 MB the value is truncated to a whole number; above it one decimal is kept: 500 gives
// "500 bytes", 405504 gives "396 KB", 3145728 gives "3.0 MB".
QString sizeText(double bytes)
{
    if (bytes < 1024)
        return tr("%1 bytes").arg(qint64(bytes));
    if (bytes < 1024 * 1024)
        return tr("%1 KB").arg(qint64(bytes / 1024));
    return tr("%1 MB").arg(bytes / (1024 * 1024), 0, 'f', 1);
}

QString nameText(const QString &name)
{
    return name.isEmpty() ? tr("none") : name;
}

QString settingLabel(const QString &key)
{
    if (key == QLatin1String("angle"))
        return tr("rotation");
    if (key == QLatin1String("autostart"))
        return tr("start on power");
    if (key == QLatin1String("breathing"))
        return tr("breathing light");
    if (key == QLatin1String("in_use"))
        return tr("playlist in use");
    return key;
}

// Numbers use 'g' with 12 significant digits, so 12 prints as "12" with no decimal point. Null,
// undefined and array values read "none".
QString valueText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool() ? tr("on") : tr("off");
    case QJsonValue::Double:
        return QString::number(v.toDouble(), 'g', 12);
    case QJsonValue::String:
        return nameText(v.toString());
    case QJsonValue::Object: {
        // The clock: on with its hours, or off.
        const QJsonObject o = v.toObject();
        // A missing or false "on" reads "off". Otherwise
        // {"on":true,"start":"08:00","stop":"20:00"} reads "on 08:00 to 20:00".
        if (!o.value(QStringLiteral("on")).toBool())
            return tr("off");
        return tr("on %1 to %2")
            .arg(o.value(QStringLiteral("start")).toString(),
                 o.value(QStringLiteral("stop")).toString());
    }
    default:
        return tr("none");
    }
}

// "label: before → after", or that it stays, for every key of `after`.
void addDiff(QStringList &lines, const QJsonObject &before, const QJsonObject &after)
{
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        const QString label = settingLabel(it.key());
        // A key missing from before compares as undefined, so it shows as a change from "none".
        const QJsonValue old = before.value(it.key());
        if (old == it.value())
            lines << tr("%1 stays %2").arg(label, valueText(it.value()));
        else
            lines << label + QStringLiteral(": ") + valueText(old) + kArrow + valueText(it.value());
    }
}

// The planned files, or what became of them once sent.
void addFiles(QStringList &lines, const QJsonObject &result, const QJsonObject &plan)
{
    const bool firmware =
        result.value(QStringLiteral("command")).toString() == QLatin1String("firmware");
    const QJsonArray sent = result.value(QStringLiteral("files")).toArray();
    // Before sending, the plan's files are read with their "action". Once the result lists files,
    // those are read with their "result" instead.
    const QJsonArray files = sent.isEmpty() ? plan.value(QStringLiteral("files")).toArray() : sent;
    for (const QJsonValue &value : files) {
        const QJsonObject f = value.toObject();
        const QString name = f.value(QStringLiteral("sent_as")).toString();
        const QString size = sizeText(f.value(QStringLiteral("bytes")).toDouble());
        const QString action =
            f.value(sent.isEmpty() ? QStringLiteral("action") : QStringLiteral("result"))
                .toString();
        if (action == QLatin1String("send"))
            lines << (firmware ? tr("send the update %1 (%2); the display restarts")
                               : tr("send %1 (%2)"))
                         .arg(name, size);
        else if (action == QLatin1String("sent"))
            lines << tr("sent %1 (%2)").arg(name, size);
        else if (action == QLatin1String("keep") || action == QLatin1String("skipped"))
            lines << tr("%1 is there already, not sent").arg(name);
        else
            lines << tr("%1 not sent: %2")
                         .arg(name, f.value(QStringLiteral("error")).toString(action));
    }
}

void addPlayList(QStringList &lines, const QJsonObject &list)
{
    if (list.isEmpty())
        return;
    const QString name = list.value(QStringLiteral("name")).toString();
    const QJsonValue before = list.value(QStringLiteral("before"));
    const QJsonArray after = list.value(QStringLiteral("after")).toArray();
    // A missing or null before marks a new playlist. An equal array means no change. Otherwise
    // both item counts are shown.
    if (before.isNull() || before.isUndefined())
        lines << tr("new playlist %1, %2").arg(name, itemsText(int(after.size())));
    else if (before.toArray() == after)
        lines << tr("playlist %1 stays as it is").arg(name);
    else
        lines << tr("playlist %1: %2").arg(name, itemsText(int(before.toArray().size()))) + kArrow +
                     itemsText(int(after.size()));
    // Items are listed in all three cases, indented so that summary() drops them.
    for (const QJsonValue &value : after) {
        const QJsonObject item = value.toObject();
        lines << kIndent + tr("%1 × %2")
                               .arg(item.value(QStringLiteral("name")).toString())
                               .arg(item.value(QStringLiteral("cycles")).toInt());
    }
}

// The playlist in use: a deploy's plan names it, a use's plan and a diff
// hold it as {"in_use": name}.
QString inUseName(const QJsonValue &v)
{
    // A plain string or an object's "in_use" field; anything else yields an empty name.
    return v.isObject() ? v.toObject().value(QStringLiteral("in_use")).toString() : v.toString();
}

void addInUse(QStringList &lines, const QJsonObject &diff)
{
    if (diff.isEmpty())
        return;
    const QString before = inUseName(diff.value(QStringLiteral("before")));
    const QString after = inUseName(diff.value(QStringLiteral("after")));
    // Equal names read "stays", including two empty ones ("stays none").
    if (before == after)
        lines << tr("playlist in use stays %1").arg(nameText(after));
    else
        lines << tr("playlist in use: %1").arg(nameText(before)) + kArrow + nameText(after);
}

} // namespace

namespace PlanText {

QStringList lines(const QJsonObject &result)
{
    QStringList lines;
    const QJsonObject plan = result.value(QStringLiteral("plan")).toObject();
    addFiles(lines, result, plan);
    addPlayList(lines, plan.value(QStringLiteral("playlist")).toObject());
    if (plan.contains(QStringLiteral("delete"))) {
        QString line = tr("delete %1").arg(plan.value(QStringLiteral("delete")).toString());
        // The size is optional and is read through QVariant before formatting.
        if (plan.contains(QStringLiteral("bytes")))
            line += QStringLiteral(" (%1)").arg(
                sizeText(plan.value(QStringLiteral("bytes")).toVariant().toDouble()));
        lines << line;
    }
    addInUse(lines, plan.value(QStringLiteral("in_use")).toObject());
    // A section missing from the plan yields an empty after, which adds no lines.
    for (const QString &key : {QStringLiteral("output"), QStringLiteral("settings")}) {
        const QJsonObject diff = plan.value(key).toObject();
        addDiff(lines, diff.value(QStringLiteral("before")).toObject(),
                diff.value(QStringLiteral("after")).toObject());
    }
    // Without a plan (a revert) the change itself says what it was.
    if (plan.isEmpty() && result.contains(QStringLiteral("diff"))) {
        const QJsonObject diff = result.value(QStringLiteral("diff")).toObject();
        addDiff(lines, diff.value(QStringLiteral("before")).toObject(),
                diff.value(QStringLiteral("after")).toObject());
    }
    return lines;
}

QString summary(const QJsonObject &result)
{
    QStringList top;
    for (const QString &line : PlanText::lines(result)) {
        if (!line.startsWith(kIndent))
            top << line;
    }
    // "changed" counts as true when absent. So "nothing to change" appears only when the result
    // says false; otherwise an empty plan gives an empty string.
    if (top.isEmpty() && !result.value(QStringLiteral("changed")).toBool(true))
        return tr("nothing to change");
    return top.join(QStringLiteral("; "));
}

} // namespace PlanText
