/*
 * Turns inventory records and journal entries into one display line each. recordLine and
 * journalLine join fixed fields with two spaces, and journalLine appends diffText's list of
 * changed keys. Every field taken from a record or entry passes through TerminalText::escaped;
 * only the formatted time and the dashes that stand for empty fields do not.
 */
#include "fleettext.h"

#include "devicerecord.h"
#include "journalentry.h"
#include "terminaltext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {

// Each tag becomes one escaped key=value word, in the container's order, joined by single spaces;
// no tags give an empty string.
QString tagText(const DeviceRecord &record)
{
    QStringList tags;
    for (auto it = record.tags.constBegin(); it != record.tags.constEnd(); ++it)
        tags << TerminalText::escaped(it.key() + QLatin1Char('=') + it.value());
    return tags.join(QLatin1Char(' '));
}

QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : TerminalText::escaped(text);
}

} // namespace

QString FleetText::recordLine(const DeviceRecord &r)
{
    // trimmed() drops the trailing spaces left when a record has no tags. An empty model or name
    // shows as "-", so the later columns keep their places.
    QString line = QStringLiteral("%1  %2  %3  %4  %5")
                       .arg(TerminalText::escaped(r.address), orDash(r.model),
                            TerminalText::escaped(r.mode), orDash(r.name), tagText(r))
                       .trimmed();
    if (!r.note.isEmpty())
        line += QStringLiteral("  # ") + TerminalText::escaped(r.note);
    return line;
}

QString FleetText::diffText(const JournalEntry &e)
{
    // Keys from both sides, each once. A key held on one side only shows "-" on the other, since a
    // missing key reads as undefined: before {in_use:"a"}, after {} gives "in_use a -> -".
    QStringList keys = e.before.keys() + e.after.keys();
    keys.removeDuplicates();
    QStringList parts;
    for (const QString &key : qAsConst(keys)) {
        const auto text = [](const QJsonValue &v) {
            if (v.isUndefined())
                return QStringLiteral("-");
            if (v.isString())
                return v.toString();
            // Numbers, switches and lists as JSON writes them.
            const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
            // A bare value is serialized inside a one-element array and the brackets are cut off:
            // 5 becomes "[5]", then "5".
            return QString::fromUtf8(array.mid(1, array.size() - 2));
        };
        parts << TerminalText::escaped(
            QStringLiteral("%1 %2 -> %3")
                .arg(key, text(e.before.value(key)), text(e.after.value(key))));
    }
    return parts.join(QStringLiteral(", "));
}

QString FleetText::journalLine(const JournalEntry &e)
{
    QStringList fields{e.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                       TerminalText::escaped(e.user),
                       TerminalText::escaped(e.program),
                       TerminalText::escaped(e.device),
                       orDash(e.name),
                       TerminalText::escaped(e.command),
                       TerminalText::escaped(e.result)};
    const QString diff = diffText(e);
    if (!diff.isEmpty())
        fields << diff;
    if (!e.reason.isEmpty())
        fields << TerminalText::escaped(e.reason);
    return fields.join(QStringLiteral("  "));
}
