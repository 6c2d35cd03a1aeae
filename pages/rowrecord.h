#pragma once

#include <QModelIndex>
#include <QStandardItem>
#include <QVariant>

// How a painted list view's row holds its record: one item per row, a copy of
// the record under one role. The views write rows, their delegates read them.
namespace RowRecord {

// Model role under which every row holds its record.
constexpr int Role = Qt::UserRole + 1;

template <typename Record> void store(QStandardItem *row, const Record &record)
{
    row->setData(QVariant::fromValue(record), Role);
}

template <typename Record> QStandardItem *newItem(const Record &record)
{
    auto *row = new QStandardItem;
    store(row, record);
    return row;
}

// The row's record, or a default one when the row holds something else.
template <typename Record> Record read(const QModelIndex &index)
{
    const QVariant data = index.data(Role);
    return data.userType() == qMetaTypeId<Record>() ? data.value<Record>() : Record();
}

} // namespace RowRecord
