#pragma once

#include "displaysfilter.h"

#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

// A row of filter chips, one per tag: a click goes from off to "only
// these" to "all but these" and back.
class TagChips final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(TagChips)

public:
    explicit TagChips(QWidget *parent = nullptr);

    // The tags to offer; chips of tags no longer there go, and their
    // filter is set off.
    void setTags(const QStringList &tags);
    void setFilter(DisplaysFilter *filter) { mFilter = filter; }
    QToolButton *chip(const QString &tag) const;
    QStringList tags() const { return mTags; }

    static QString chipText(const QString &tag, DisplaysFilter::Chip state);

private:
    void clicked(const QString &tag);
    void paintChip(QToolButton *button, DisplaysFilter::Chip state);

    QHBoxLayout *mLayout = nullptr;
    DisplaysFilter *mFilter = nullptr;
    QStringList mTags;
};
