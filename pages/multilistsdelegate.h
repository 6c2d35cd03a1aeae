#pragma once

#include "multilistsbutton.h"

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
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void multiListsButtonEntered();
    void multiListsButtonLeaved();
    void multiListsButtonPressed(signed char index, Ml::MultiListsButton btn);

private:
    signed char mCurrPlayListIndex = -1;
};
