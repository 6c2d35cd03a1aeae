#pragma once

#include "multilistsbutton.h"
#include "rowdelegate.h"

// Paints a multi-list row (number, name, Use, detail and delete targets) and
// reports presses on its targets.
class MultiListsDelegate final : public RowDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(MultiListsDelegate)

public:
    explicit MultiListsDelegate(QObject *parent = nullptr);

    void setCurrPlayListIndex(signed char index);
    signed char currPlayListIndex() const { return mCurrPlayListIndex; }

signals:
    void multiListsButtonEntered();
    void multiListsButtonLeaved();
    void multiListsButtonPressed(signed char index, Ml::MultiListsButton btn);

private:
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option,
                  const QModelIndex &index) const override;
    void rowMouseEvent(QEvent::Type type, const QPoint &pos, const QStyleOptionViewItem &option,
                       const QModelIndex &index) override;

    signed char mCurrPlayListIndex = -1;
};
