/*
 * Declares the fleet options and checks them, and the arguments of the commands served locally,
 * before anything runs. read parses --tag values into either the tags given to a new inventory
 * record or the selection, sets the flags, and refuses options on commands they do not go with.
 * checkInventory checks each inventory subcommand's argument count against a table, then its
 * address and tags. isLocal names the commands served without a device.
 */
#include "fleetoptions.h"

#include "devicerecord.h"
#include "devicetag.h"

#include <QCommandLineParser>

namespace {

const QString kTag = QStringLiteral("tag");
const QString kNotTag = QStringLiteral("not-tag");
const QString kAll = QStringLiteral("all");
const QString kSince = QStringLiteral("since");
const QString kAdd = QStringLiteral("add");
const QString kNote = QStringLiteral("note");

// Appends rather than replaces, and stops at the first bad text with its reason; tags parsed
// before it stay appended.
QString readTags(const QStringList &texts, QVector<DeviceTag> &tags)
{
    for (const QString &text : texts) {
        DeviceTag tag;
        const QString error = DeviceTag::parse(text, tag);
        if (!error.isEmpty())
            return error;
        tags.append(tag);
    }
    return QString();
}

bool isInventory(const CliRequest &r, const char *what)
{
    // value(0) gives an empty string when there are no arguments, so this never indexes out of
    // range.
    return r.command == QLatin1String("inventory") && r.arguments.value(0) == QLatin1String(what);
}

QString checkInventory(CliRequest &r)
{
    const QString what = r.arguments.value(0);
    const QStringList rest = r.arguments.mid(1);
    struct Arity
    {
        const char *name;
        int least;
        int most;
    };
    // least and most count arguments after the subcommand; most -1 means no upper bound. Example:
    // "tag ADDR a=1 b=2" has three, within 2 and unbounded.
    static const Arity table[] = {{"list", 0, 0},  {"add", 1, 1},    {"remove", 1, 1},
                                  {"tag", 2, -1},  {"untag", 2, -1}, {"import", 1, 1},
                                  {"export", 0, 0}};
    const Arity *arity = nullptr;
    for (const Arity &row : table) {
        // The names are distinct, so at most one row matches.
        if (what == QLatin1String(row.name))
            arity = &row;
    }
    if (!arity)
        return QStringLiteral("inventory: list, add, remove, tag, untag, import or export");
    // Example: "add" with nothing after it has 0 below 1 and is refused; "remove a b" has 2 above
    // 1.
    if (rest.size() < arity->least || (arity->most >= 0 && rest.size() > arity->most))
        return QStringLiteral("inventory %1: wrong number of arguments").arg(what);
    if (what == QLatin1String("add") || what == QLatin1String("remove") ||
        what == QLatin1String("tag") || what == QLatin1String("untag")) {
        // rest.at(0) exists here, as each of these subcommands needs at least one argument.
        const QString error = DeviceRecord::checkAddress(rest.at(0));
        if (!error.isEmpty())
            return error;
    }
    if (what == QLatin1String("tag")) {
        QVector<DeviceTag> tags;
        const QString error = readTags(rest.mid(1), tags);
        if (!error.isEmpty())
            return error;
        for (const DeviceTag &tag : qAsConst(tags))
            r.tags.insert(tag.key, tag.value);
    }
    if (what == QLatin1String("untag")) {
        // untag only checks each key's form; whether the device holds it is not checked here.
        for (const QString &key : rest.mid(1)) {
            const QString error = DeviceTag::checkKey(key);
            if (!error.isEmpty())
                return error;
        }
    }
    return QString();
}

} // namespace

QList<QCommandLineOption> FleetOptions::options()
{
    return {
        QCommandLineOption(kTag,
                           QStringLiteral("Devices of the inventory with this tag (repeatable; "
                                          "all must hold). inventory add: a tag to give."),
                           QStringLiteral("key=value")),
        QCommandLineOption(kNotTag,
                           QStringLiteral("Leaves out devices of the inventory with this tag."),
                           QStringLiteral("key=value")),
        QCommandLineOption(kAll, QStringLiteral("Every device of the inventory.")),
        QCommandLineOption(kSince, QStringLiteral("journal: rows from this time on (local)."),
                           QStringLiteral("YYYY-MM-DD[THH:MM]")),
        QCommandLineOption(kAdd, QStringLiteral("search: add what it finds to the inventory.")),
        QCommandLineOption(kNote, QStringLiteral("inventory add: a note on the device."),
                           QStringLiteral("text")),
    };
}

QDateTime FleetOptions::readSince(const QString &text)
{
    // The minute form is tried first, then a bare day, which becomes the start of that local day;
    // text matching neither gives an invalid time, which read refuses.
    QDateTime time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm"));
    if (!time.isValid()) {
        const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            time = day.startOfDay();
    }
    return time;
}

QString FleetOptions::read(const QCommandLineParser &parser, CliRequest &r)
{
    const bool addsTags = isInventory(r, "add");
    QVector<DeviceTag> tags;
    // --not-tag always narrows the selection; where --tag goes depends on addsTags.
    QString error = readTags(parser.values(kTag), tags);
    if (error.isEmpty())
        error = readTags(parser.values(kNotTag), r.selection.notTags);
    if (!error.isEmpty())
        return error;
    if (addsTags) {
        for (const DeviceTag &tag : qAsConst(tags))
            r.tags.insert(tag.key, tag.value);
        // The mode only changes when given, so inventoryMode otherwise keeps its default.
        if (parser.isSet(QStringLiteral("mode")))
            r.inventoryMode = parser.value(QStringLiteral("mode"));
        r.note = parser.value(kNote);
        // Control and format characters are refused, which rules out newlines and tabs in the
        // note.
        for (const QChar c : qAsConst(r.note)) {
            if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
                return QStringLiteral("--note: no control characters");
        }
    } else {
        r.selection.tags = tags;
    }
    // Checked apart from the branch above, so a note given to any other command is refused.
    if (parser.isSet(kNote) && !addsTags)
        return QStringLiteral("--note goes with inventory add");
    r.selection.all = parser.isSet(kAll);
    r.addFound = parser.isSet(kAdd);
    if (r.addFound && r.command != QLatin1String("search"))
        return QStringLiteral("--add goes with search");
    if (parser.isSet(kSince)) {
        if (r.command != QLatin1String("journal"))
            return QStringLiteral("--since goes with journal");
        r.since = readSince(parser.value(kSince));
        if (!r.since.isValid())
            return QStringLiteral("--since: YYYY-MM-DD or YYYY-MM-DDTHH:MM");
    }
    // usesInventory is asked only after the tags and --all have been stored above.
    const bool selects = r.selection.usesInventory();
    const bool lists = isInventory(r, "list") || isInventory(r, "export");
    // Example: "inventory remove X --all" is refused, while "inventory add X --tag k=v" passes
    // because its tags are given, and list and export pass because a selection narrows them.
    if (selects &&
        (r.command == QLatin1String("search") || r.command == QLatin1String("password") ||
         (r.command == QLatin1String("inventory") && !addsTags && !lists)))
        return QStringLiteral("%1 takes no --tag, --not-tag or --all").arg(r.command);
    return QString();
}

bool FleetOptions::isLocal(const QString &command)
{
    return command == QLatin1String("inventory") || command == QLatin1String("journal") ||
           command == QLatin1String("password");
}

QString FleetOptions::checkLocal(CliRequest &r)
{
    if (r.command == QLatin1String("inventory"))
        return checkInventory(r);
    if (r.command == QLatin1String("password")) {
        // at(0) and at(1) need password to have been given two arguments.
        const QString what = r.arguments.at(0);
        if (what != QLatin1String("set") && what != QLatin1String("forget"))
            return QStringLiteral("password: set ADDRESS or forget ADDRESS");
        return DeviceRecord::checkAddress(r.arguments.at(1));
    }
    return QString();
}
