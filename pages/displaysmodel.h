#pragma once

#include "displayrow.h"

#include <QAbstractTableModel>
#include <QList>

// The Displays page's table: one row per inventory device, with what the
// status polls found. Sorting and filtering belong to DisplaysFilter.
class DisplaysModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY(DisplaysModel)

public:
    enum Column
    {
        NameColumn,
        AddressColumn,
        TagsColumn,
        ModelColumn,
        ReachColumn,
        PlayListColumn,
        PlayerColumn,
        OutputColumn,
        BrightnessColumn,
        FirmwareColumn,
        FreeColumn,
        LastChangeColumn,
        ColumnCount
    };
    enum Role
    {
        // A value that sorts as the column means (numbers, times).
        SortRole = Qt::UserRole + 1,
        AddressRole,
        // The row's tags as a QStringList of "key=value".
        TagsRole,
        // Everything a free-text filter looks in, lower case.
        SearchTextRole,
    };
    // What a poll result changed that a person may want told.
    enum class Transition
    {
        None,
        WentOffline,
        CameBack,
    };

    static constexpr qint64 kDefaultFreeWarningBytes = 500LL * 1024 * 1024;

    explicit DisplaysModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Tags edited in place: emits tagsEdited, the inventory is the page's.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // The inventory as it now is; what polls found is kept for devices
    // still in it.
    void setEntries(const QList<DisplayEntry> &entries);
    // The result of a poll of `address` that started at `startedAt`. A
    // result from a poll that started before the one already shown is
    // dropped. Offline after two failed polls in a row; online at the first
    // success.
    Transition applyPoll(const QString &address, const QDateTime &startedAt, bool ok,
                         const DisplayStatus &status, const QString &reportedName,
                         const QString &error);
    void setLastChange(const QString &address, const QString &text);
    void setFreeWarningBytes(qint64 bytes);
    qint64 freeWarningBytes() const { return mFreeWarningBytes; }

    int rowOf(const QString &address) const;
    const DisplayRow *row(const QString &address) const;
    const DisplayRow &rowAt(int row) const { return mRows.at(row); }
    QStringList addresses() const;
    // Every tag that some device carries, sorted.
    QStringList allTags() const;

    // The tags as typed in place: words or commas between them.
    static QStringList parseTags(const QString &text);

signals:
    void tagsEdited(const QString &address, const QStringList &tags);

private:
    QVariant display(const DisplayRow &row, int column) const;
    QVariant sortKey(const DisplayRow &row, int column) const;
    void rowChanged(int row);

    QList<DisplayRow> mRows;
    qint64 mFreeWarningBytes = kDefaultFreeWarningBytes;
};
