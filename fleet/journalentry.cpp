/*
 * Builds journal entries from a command's JSON result and renders them back as JSON. fromResult
 * stamps each entry with the current UTC time and the effective account. It maps ok and changed
 * onto the three result markers and keeps the error text only for a failure. toJson gives the time
 * in local time as ISO text.
 */
#include "journalentry.h"

#include <QJsonValue>

#include <pwd.h>
#include <unistd.h>

const char *const JournalEntry::kChanged = "changed";
const char *const JournalEntry::kUnchanged = "unchanged";
const char *const JournalEntry::kFailed = "failed";
const char *const JournalEntry::kWindow = "window";
const char *const JournalEntry::kCli = "cli";

QJsonObject JournalEntry::toJson() const
{
    return QJsonObject{{QStringLiteral("time"), time.toLocalTime().toString(Qt::ISODate)},
                       {QStringLiteral("user"), user},
                       {QStringLiteral("program"), program},
                       {QStringLiteral("device"), device},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("command"), command},
                       {QStringLiteral("before"), before},
                       {QStringLiteral("after"), after},
                       {QStringLiteral("result"), result},
                       {QStringLiteral("reason"), reason}};
}

JournalEntry JournalEntry::fromResult(const QJsonObject &result, const QString &program)
{
    JournalEntry entry;
    entry.time = QDateTime::currentDateTimeUtc();
    entry.user = osUser();
    entry.program = program;
    entry.device = result.value(QStringLiteral("device")).toString();
    entry.name = result.value(QStringLiteral("name")).toString();
    entry.command = result.value(QStringLiteral("command")).toString();
    const QJsonObject diff = result.value(QStringLiteral("diff")).toObject();
    entry.before = diff.value(QStringLiteral("before")).toObject();
    entry.after = diff.value(QStringLiteral("after")).toObject();
    const bool ok = result.value(QStringLiteral("ok")).toBool();
    // A result without a boolean "changed" counts as changed. Example: ok true with no changed
    // gives "changed"; ok false gives "failed", whatever changed says.
    const bool changed = result.value(QStringLiteral("changed")).toBool(true);
    entry.result = QString::fromLatin1(!ok ? kFailed : changed ? kChanged : kUnchanged);
    entry.reason = ok ? QString() : result.value(QStringLiteral("error")).toString();
    return entry;
}

QString JournalEntry::osUser()
{
    // The account, not $USER, which any caller may set.
    if (const passwd *account = getpwuid(geteuid()))
        return QString::fromLocal8Bit(account->pw_name);
    return QString::number(geteuid());
}
