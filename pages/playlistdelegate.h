#pragma once

#include "playlistdelegatemode.h"
#include "playlistitembutton.h"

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
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    void drawCyclesAdjustment(QPainter *painter, const QStyleOptionViewItem &option) const;
    void drawOperationButton(QPainter *painter, QRect deleteRect) const;

signals:
    void playButtonEntered();
    void playButtonLeaved();
    void playListItemButtonPressed(Pl::PlayListItemButton button, int index);

private:
    int mPlayingItemIndex = -1;
    int mMode = PlayListMode;
};
