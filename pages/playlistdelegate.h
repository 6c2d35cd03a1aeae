#pragma once

#include "playlistdelegatemode.h"
#include "playlistitembutton.h"
#include "rowdelegate.h"

// Paints a play list row and turns clicks on its targets into signals.
class PlayListDelegate final : public RowDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(PlayListDelegate)

public:
    explicit PlayListDelegate(QWidget *parent = nullptr);

    void setPlayingItemIndex(int index);
    void setMode(PlayListDelegateMode mode);
    int playingItemIndex() const { return mPlayingItemIndex; }
    PlayListDelegateMode mode() const { return static_cast<PlayListDelegateMode>(mMode); }

    void drawCyclesAdjustment(QPainter *painter, const QStyleOptionViewItem &option) const;
    void drawOperationButton(QPainter *painter, QRect deleteRect) const;

signals:
    void playButtonEntered();
    void playButtonLeaved();
    void playListItemButtonPressed(Pl::PlayListItemButton button, int index);

private:
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option,
                  const QModelIndex &index) const override;
    void rowMouseEvent(QEvent::Type type, const QPoint &pos, const QStyleOptionViewItem &option,
                       const QModelIndex &index) override;

    int mPlayingItemIndex = -1;
    int mMode = PlayListMode;
};
