#pragma once

#include "videolistitembutton.h"

#include <QEvent>
#include <QStyledItemDelegate>

// Paints a video list row and turns clicks on its check box and delete icon
// into signals.
class VideoListDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(VideoListDelegate)

public:
    explicit VideoListDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    // Always false, so the view's own handling (current row, selection) goes on.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    QRect CheckBoxRect(const QStyleOptionViewItem &option) const;

signals:
    void itemButtonEntered();
    void itemButtonLeaved();
    void itemButtonClicked(Vl::VideoListItemButton button, int index);

private:
    // Called with the painter saved and clipped to the row; restored after.
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option,
                  const QModelIndex &index) const;
    // A mouse move, press, release or double click at pos, over a valid row.
    void rowMouseEvent(QEvent::Type type, const QPoint &pos, const QStyleOptionViewItem &option,
                       const QModelIndex &index);
};
