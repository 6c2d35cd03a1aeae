#pragma once

#include "playlistdelegatemode.h"
#include "playlistitembutton.h"

#include <QEvent>
#include <QStyledItemDelegate>

// Paints a play list row and turns clicks on its targets into signals.
class PlayListDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(PlayListDelegate)

public:
    explicit PlayListDelegate(QWidget *parent = nullptr);

    void setPlayingItemIndex(int index);
    void setMode(PlayListDelegateMode mode);
    int playingItemIndex() const { return mPlayingItemIndex; }
    PlayListDelegateMode mode() const { return static_cast<PlayListDelegateMode>(mMode); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    // Always false, so the view's own handling (current row, selection) goes on.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    void drawCyclesAdjustment(QPainter *painter, const QStyleOptionViewItem &option) const;
    void drawOperationButton(QPainter *painter, QRect deleteRect) const;

signals:
    void playButtonEntered();
    void playButtonLeaved();
    void playListItemButtonPressed(Pl::PlayListItemButton button, int index);

private:
    // Called with the painter saved and clipped to the row; restored after.
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option,
                  const QModelIndex &index) const;
    // A mouse move, press, release or double click at pos, over a valid row.
    void rowMouseEvent(QEvent::Type type, const QPoint &pos, const QStyleOptionViewItem &option,
                       const QModelIndex &index);

    int mPlayingItemIndex = -1;
    int mMode = PlayListMode;
};
