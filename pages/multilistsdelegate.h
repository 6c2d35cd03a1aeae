#pragma once

#include "multilistsbutton.h"

#include <QEvent>
#include <QStyledItemDelegate>

// Paints a multi-list row (number, name, Use, detail and delete targets) and
// reports presses on its targets.
class MultiListsDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(MultiListsDelegate)

public:
    explicit MultiListsDelegate(QObject *parent = nullptr);

    void setCurrPlayListIndex(signed char index);
    signed char currPlayListIndex() const { return mCurrPlayListIndex; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    // Always false, so the view's own handling (current row, selection) goes on.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void multiListsButtonEntered();
    void multiListsButtonLeaved();
    void multiListsButtonPressed(signed char index, Ml::MultiListsButton btn);

private:
    // Called with the painter saved and clipped to the row; restored after.
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option,
                  const QModelIndex &index) const;
    // A mouse move, press, release or double click at pos, over a valid row.
    void rowMouseEvent(QEvent::Type type, const QPoint &pos, const QStyleOptionViewItem &option,
                       const QModelIndex &index);

    signed char mCurrPlayListIndex = -1;
};
