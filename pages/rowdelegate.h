#pragma once

#include <QEvent>
#include <QStyledItemDelegate>
#include <QWidget>

// What the three painted list views' delegates have in common: rows of one
// fixed height, painted clipped to themselves inside the same outline, never
// edited in place, and mouse events handed on only for a valid row, with the
// position in view coordinates. A subclass paints a row and answers the mouse
// over it.
class RowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(RowDelegate)

public:
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    // Always false, so the view's own handling (current row, selection) goes on.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The view shows the pointing hand while the delegate reports the mouse
    // over one of a row's targets, the arrow otherwise.
    template <typename Delegate>
    static void pointOverTargets(QWidget *view, Delegate *delegate, void (Delegate::*entered)(),
                                 void (Delegate::*left)())
    {
        connect(
            delegate, entered, delegate, [view] { view->setCursor(Qt::PointingHandCursor); },
            Qt::DirectConnection);
        connect(
            delegate, left, delegate, [view] { view->setCursor(Qt::ArrowCursor); },
            Qt::DirectConnection);
    }

protected:
    RowDelegate(int rowHeight, QObject *parent);

    // Draws the row's square outline: a translucent blue wash under the mouse,
    // a hairline otherwise. True when the row is under the mouse.
    static bool paintFrame(QPainter *painter, const QStyleOptionViewItem &option);
    // The row's number, counted from 1, in gray, centred in its column.
    static void paintNumber(QPainter *painter, const QRect &column, int row);

private:
    // Called with the painter saved and clipped to the row; restored after.
    virtual void paintRow(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const = 0;
    // A mouse move, press, release or double click at pos, over a valid row.
    virtual void rowMouseEvent(QEvent::Type type, const QPoint &pos,
                               const QStyleOptionViewItem &option, const QModelIndex &index) = 0;

    const int mRowHeight;
};
