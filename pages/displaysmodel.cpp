/*
 * Holds one DisplayRow per inventory entry and presents it as a table for the Displays page.
 * setEntries replaces the rows from the inventory while keeping what polling learned per address,
 * applyPoll folds each poll result into its row and reports whether a once-online display went
 * offline or came back, and setLastChange and setFreeWarningBytes update single values. data()
 * serves display text, a sort key, the address, the tag list and a lowercase search text through
 * custom roles that DisplaysFilter reads. Tag edits are not stored here but emitted for the
 * inventory to decide.
 */
#include "displaysmodel.h"

#include "devicetext.h"

#include <QBrush>
#include <QColor>
#include <QRegularExpression>

namespace {

QString sizeText(qint64 bytes)
{
    if (bytes < 0)
        return QString();
    // Whole megabytes by integer division: 5,500,000 bytes shows as "5 MB"; a negative count means
    // unknown and shows nothing.
    return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
}

QString whenText(const QDateTime &when)
{
    if (!when.isValid())
        return QStringLiteral("never");
    const QDateTime now = QDateTime::currentDateTime();
    // A time from today shows only the clock time; an earlier one adds the date.
    if (when.date() == now.date())
        return when.toString(QStringLiteral("HH:mm:ss"));
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

DisplaysModel::DisplaysModel(QObject *parent) : QAbstractTableModel(parent) {}

int DisplaysModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : mRows.size();
}

int DisplaysModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DisplaysModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameColumn:
        return tr("Name");
    case AddressColumn:
        return tr("Address");
    case TagsColumn:
        return tr("Tags");
    case ModelColumn:
        return tr("Model");
    case ReachColumn:
        return tr("State");
    case PlayListColumn:
        return tr("Playlist");
    case PlayerColumn:
        return tr("Player");
    case OutputColumn:
        return tr("Output");
    case BrightnessColumn:
        return tr("Brightness");
    case FirmwareColumn:
        return tr("Firmware");
    case FreeColumn:
        return tr("Free space");
    case LastChangeColumn:
        return tr("Last change");
    default:
        return QVariant();
    }
}

Qt::ItemFlags DisplaysModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the Tags column can be edited in place.
    if (index.isValid() && index.column() == TagsColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant DisplaysModel::display(const DisplayRow &r, int column) const
{
    // Status columns stay empty until a poll has succeeded at least once.
    const bool known = r.hasStatus;
    switch (column) {
    case NameColumn:
        return DeviceText::isolated(r.entry.name);
    case AddressColumn:
        return r.entry.address;
    case TagsColumn:
        return r.entry.tags.join(QStringLiteral(", "));
    case ModelColumn:
        return r.entry.model;
    case ReachColumn:
        switch (r.reach) {
        case DisplayRow::Reach::Online:
            return tr("online");
        case DisplayRow::Reach::Offline:
            return tr("offline, last seen %1").arg(whenText(r.lastSeen));
        case DisplayRow::Reach::Unknown:
            break;
        }
        // Unknown with failures shows "not answering" after one failed poll; with none, the row
        // was never polled.
        return r.failures > 0 ? tr("not answering") : tr("not polled yet");
    case PlayListColumn:
        return known ? DeviceText::isolated(r.status.playList) : QString();
    case PlayerColumn:
        return known ? r.status.player : QString();
    case OutputColumn:
        return known ? (r.status.outputOn ? tr("on") : tr("off")) : QString();
    case BrightnessColumn:
        return known ? QString::number(r.status.brightness) : QString();
    case FirmwareColumn:
        return known ? DeviceText::isolated(r.status.firmwareText()) : QString();
    case FreeColumn:
        if (!known || r.status.freeBytes < 0)
            return QString();
        // With mFreeWarningBytes at 100 MB, 80 MB free shows "80 MB (low)".
        if (r.status.freeBytes < mFreeWarningBytes)
            return tr("%1 (low)").arg(sizeText(r.status.freeBytes));
        return sizeText(r.status.freeBytes);
    case LastChangeColumn:
        return DeviceText::isolated(r.lastChange);
    default:
        return QVariant();
    }
}

QVariant DisplaysModel::sortKey(const DisplayRow &r, int column) const
{
    switch (column) {
    case ReachColumn:
        // Unknown, Online and Offline weigh 0, 1 and 2 times 1e13, with last-seen milliseconds
        // added inside a group; while that count stays below 1e13 groups never mix, so every
        // Online row sorts after every Unknown row.
        return int(r.reach) * 1e13 + (r.lastSeen.isValid() ? r.lastSeen.toMSecsSinceEpoch() : 0);
    case BrightnessColumn:
        // -1 puts rows without status before any real brightness or free space.
        return r.hasStatus ? r.status.brightness : -1;
    case FreeColumn:
        return r.hasStatus ? double(r.status.freeBytes) : -1.0;
    default:
        // Other columns sort by lowercase display text, so case does not affect order.
        return display(r, column).toString().toLower();
    }
}

QVariant DisplaysModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= mRows.size())
        return QVariant();
    const DisplayRow &r = mRows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return display(r, index.column());
    case Qt::EditRole:
        // Tags edit as one space-separated line that parseTags splits back.
        return index.column() == TagsColumn ? r.entry.tags.join(QLatin1Char(' '))
                                            : display(r, index.column());
    case SortRole:
        return sortKey(r, index.column());
    case AddressRole:
        return r.entry.address;
    case TagsRole:
        return r.entry.tags;
    case SearchTextRole: {
        QStringList words;
        for (int c = 0; c < ColumnCount; ++c)
            words << display(r, c).toString();
        return words.join(QLatin1Char(' ')).toLower();
    }
    case Qt::ForegroundRole:
        if (index.column() == ReachColumn && r.reach == DisplayRow::Reach::Offline)
            return QBrush(QColor(255, 110, 110));
        // Same threshold test as the Free column's "(low)" text, so color and text agree.
        if (index.column() == FreeColumn && r.hasStatus && r.status.freeBytes >= 0 &&
            r.status.freeBytes < mFreeWarningBytes)
            return QBrush(QColor(255, 190, 80));
        return QVariant();
    case Qt::ToolTipRole:
        if (index.column() == ReachColumn && !r.lastError.isEmpty())
            return DeviceText::isolated(r.lastError);
        return QVariant();
    default:
        return QVariant();
    }
}

QStringList DisplaysModel::parseTags(const QString &text)
{
    // Splits on any run of whitespace or commas and drops empty pieces: "a, b,,c" gives a, b and
    // c.
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

bool DisplaysModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() != TagsColumn)
        return false;
    const QStringList tags = parseTags(value.toString());
    const DisplayRow &r = mRows.at(index.row());
    // Unchanged tags emit nothing and report no edit.
    if (tags == r.entry.tags)
        return false;
    // The inventory decides; the row changes when the page reloads it.
    emit tagsEdited(r.entry.address, tags);
    return true;
}

void DisplaysModel::setEntries(const QList<DisplayEntry> &entries)
{
    QList<DisplayRow> rows;
    for (const DisplayEntry &entry : entries) {
        DisplayRow r;
        // Poll state carries over by address; a new address starts fresh, and rows whose address
        // is no longer listed are dropped.
        if (const DisplayRow *old = row(entry.address))
            r = *old;
        const QString polledName = r.entry.name;
        r.entry = entry;
        // An inventory entry without a name keeps the name the device last reported.
        if (r.entry.name.isEmpty())
            r.entry.name = polledName;
        rows.append(r);
    }
    // A full reset, since rows may be added, removed or reordered at once.
    beginResetModel();
    mRows = rows;
    endResetModel();
}

DisplaysModel::Transition DisplaysModel::applyPoll(const QString &address,
                                                   const QDateTime &startedAt, bool ok,
                                                   const DisplayStatus &status,
                                                   const QString &reportedName,
                                                   const QString &error)
{
    const int i = rowOf(address);
    if (i < 0)
        return Transition::None;
    DisplayRow &r = mRows[i];
    // A result from a poll that started before the one shown is ignored, so a slow reply cannot
    // overwrite a newer one.
    if (r.resultOf.isValid() && startedAt < r.resultOf)
        return Transition::None;
    r.resultOf = startedAt;
    Transition transition = Transition::None;
    if (ok) {
        // CameBack needs both Offline and an earlier online sighting, so a display that went
        // Offline before ever answering raises nothing when it first answers.
        if (r.reach == DisplayRow::Reach::Offline && r.seenOnline)
            transition = Transition::CameBack;
        r.reach = DisplayRow::Reach::Online;
        r.failures = 0;
        r.seenOnline = true;
        r.lastSeen = startedAt;
        r.lastError.clear();
        r.hasStatus = true;
        r.status = status;
        if (!reportedName.isEmpty())
            r.entry.name = reportedName;
    } else {
        ++r.failures;
        r.lastError = error;
        // Example: an Online row fails once and stays Online with failures 1; the second failure
        // makes it Offline and returns WentOffline; further failures return None because it is
        // already Offline.
        if (r.failures >= 2 && r.reach != DisplayRow::Reach::Offline) {
            if (r.seenOnline)
                transition = Transition::WentOffline;
            r.reach = DisplayRow::Reach::Offline;
        }
    }
    rowChanged(i);
    return transition;
}

void DisplaysModel::setLastChange(const QString &address, const QString &text)
{
    const int i = rowOf(address);
    if (i < 0 || mRows.at(i).lastChange == text)
        return;
    mRows[i].lastChange = text;
    rowChanged(i);
}

void DisplaysModel::setFreeWarningBytes(qint64 bytes)
{
    mFreeWarningBytes = bytes;
    if (!mRows.isEmpty())
        emit dataChanged(index(0, FreeColumn), index(mRows.size() - 1, FreeColumn));
}

void DisplaysModel::rowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int DisplaysModel::rowOf(const QString &address) const
{
    // Linear search returning the first row with that address.
    for (int i = 0; i < mRows.size(); ++i) {
        if (mRows.at(i).entry.address == address)
            return i;
    }
    return -1;
}

const DisplayRow *DisplaysModel::row(const QString &address) const
{
    const int i = rowOf(address);
    // The pointer points into mRows and is valid only until the rows change.
    return i < 0 ? nullptr : &mRows.at(i);
}

QStringList DisplaysModel::addresses() const
{
    QStringList list;
    for (const DisplayRow &r : mRows)
        list << r.entry.address;
    return list;
}

QStringList DisplaysModel::allTags() const
{
    QStringList tags;
    for (const DisplayRow &r : mRows) {
        for (const QString &tag : r.entry.tags) {
            // Each tag once, then sorted, whatever the row order.
            if (!tags.contains(tag))
                tags << tag;
        }
    }
    tags.sort();
    return tags;
}
