/*
 * Narrows and sorts the Displays page's rows: filterAcceptsRow applies the tag chips and then the
 * free text, and lessThan compares the model's SortRole keys.
 */
#include "displaysfilter.h"

#include "displaysmodel.h"

DisplaysFilter::DisplaysFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortRole(DisplaysModel::SortRole);
    // Rows move as polls change what they show.
    setDynamicSortFilter(true);
}

void DisplaysFilter::setText(const QString &text)
{
    // Stored trimmed and lowercased to match the lowercased SearchTextRole; an unchanged value
    // skips refiltering.
    const QString wanted = text.trimmed().toLower();
    if (wanted == mText)
        return;
    mText = wanted;
    invalidateFilter();
}

void DisplaysFilter::setChip(const QString &tag, Chip state)
{
    if (chip(tag) == state)
        return;
    // Off is stored by removing the tag, so mChips holds only chips that filter.
    if (state == Chip::Off)
        mChips.remove(tag);
    else
        mChips.insert(tag, state);
    invalidateFilter();
}

DisplaysFilter::Chip DisplaysFilter::next(Chip state)
{
    switch (state) {
    case Chip::Off:
        return Chip::Include;
    case Chip::Include:
        return Chip::Exclude;
    case Chip::Exclude:
        break;
    }
    return Chip::Off;
}

bool DisplaysFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const QStringList tags = index.data(DisplaysModel::TagsRole).toStringList();
    // Chips are checked before the text, and any one failing rejects the row.
    for (auto it = mChips.constBegin(); it != mChips.constEnd(); ++it) {
        const bool has = tags.contains(it.key());
        if ((it.value() == Chip::Include && !has) || (it.value() == Chip::Exclude && has))
            return false;
    }
    if (mText.isEmpty())
        return true;
    return index.data(DisplaysModel::SearchTextRole).toString().contains(mText);
}

bool DisplaysFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    // Text keys compare as strings; numeric keys from sortKey, such as brightness with -1 for no
    // status, compare as numbers so 9 sorts before 10.
    if (a.type() == QVariant::String || b.type() == QVariant::String)
        return a.toString() < b.toString();
    return a.toDouble() < b.toDouble();
}
