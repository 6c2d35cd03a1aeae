#pragma once

#include <QMap>
#include <QSortFilterProxyModel>
#include <QString>

// The rows the Displays page shows: every tag chip set to include must be on
// a device, none set to exclude may be, and the free text must appear in one
// of its columns (any case).
class DisplaysFilter final : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY(DisplaysFilter)

public:
    enum class Chip
    {
        Off,
        Include,
        Exclude,
    };

    explicit DisplaysFilter(QObject *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return mText; }
    void setChip(const QString &tag, Chip state);
    Chip chip(const QString &tag) const { return mChips.value(tag, Chip::Off); }
    // Off -> Include -> Exclude -> Off, as a chip's clicks go round.
    static Chip next(Chip state);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QString mText;
    QMap<QString, Chip> mChips;
};
