/*
 * Paints playlist rows and turns mouse presses on them into button signals. paintRow and
 * rowMouseEvent both compute PlayListRowGeometry from the row rect, name and font, so the areas
 * drawn and the areas hit-tested match. setPlayingItemIndex and setMode store state that both
 * paths read: the playing marker and the play button belong to PlayListMode only. editorEvent
 * always returns false, so the view still handles each event itself.
 */
#include "playlistdelegate.h"

#include "playlistitem.h"
#include "playlistrowgeometry.h"
#include "rowdelegatesupport.h"
#include "rowpicture.h"
#include "rowrecord.h"

#include <QDebug>
#include <QPainter>

PlayListDelegate::PlayListDelegate(QWidget *parent) : QStyledItemDelegate(parent) {}

// Only stored here; the marker moves at the next repaint, which PlayList requests with
// viewport()->update().
void PlayListDelegate::setPlayingItemIndex(int index)
{
    mPlayingItemIndex = index;
}

void PlayListDelegate::setMode(PlayListDelegateMode mode)
{
    mMode = mode;
}

void PlayListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    RowDelegateSupport::paintClipped(painter, option, index,
                                     [&] { paintRow(painter, option, index); });
}

void PlayListDelegate::paintRow(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    // The PlayListItem stored in the row under RowRecord's role; name, size and cycles are drawn
    // from it.
    const auto record = RowRecord::read<PlayListItem>(index);
    const PlayListRowGeometry g =
        PlayListRowGeometry::compute(option.rect, record.name, option.font);

    RowDelegateSupport::paintNumber(painter, g.number, index.row());

    // Outside PlayListMode every row, the playing one included, gets the unselected marker.
    if (index.row() == mPlayingItemIndex && mMode == PlayListMode) {
        const QPixmap voice = rowPicture(QStringLiteral("icon_ListVoice.png"));
        painter->drawPixmap(g.playingMarker(voice.height()), voice);
        const QPixmap marker = rowPicture(QStringLiteral("icon_videoSelect.png"));
        painter->drawPixmap(g.videoMarker(marker.height()), marker);
    } else {
        const QPixmap marker = rowPicture(QStringLiteral("icon_videoUnselect.png"));
        painter->drawPixmap(g.videoMarker(marker.height()), marker);
    }

    painter->setPen(Qt::lightGray);
    RowDelegateSupport::paintName(painter, g.name, g.row, record.name);
    painter->drawText(g.size, Qt::AlignCenter, record.size);
    painter->drawText(g.cycles, Qt::AlignCenter, QString::number(record.cycles));

    painter->drawPixmap(g.remove, rowPicture(QStringLiteral("icon_fileItemDelete.png")));

    // The play picture, the cycle buttons and the up/down arrows are drawn only when paintFrame
    // returns true.
    if (RowDelegateSupport::paintFrame(painter, option)) {
        if (mMode == PlayListMode)
            painter->drawPixmap(g.play, rowPicture(QStringLiteral("play-gray.png")));
        drawCyclesAdjustment(painter, option);
        drawOperationButton(painter, g.remove);
    }
}

void PlayListDelegate::drawCyclesAdjustment(QPainter *painter,
                                            const QStyleOptionViewItem &option) const
{
    const PlayListRowGeometry g = PlayListRowGeometry::compute(option.rect, QString());
    painter->setPen(Qt::darkGray);
    painter->setBrush(Qt::NoBrush);
    // A rectangle's outline lies one pixel past its right and bottom edges;
    // drawn one smaller, it covers exactly the pixels that take the press.
    painter->drawRect(g.cyclesAdd.adjusted(0, 0, -1, -1));
    painter->drawRect(g.cyclesReduce.adjusted(0, 0, -1, -1));
    painter->setPen(Qt::white);
    painter->drawText(g.cyclesAdd, Qt::AlignCenter, QStringLiteral("+"));
    painter->drawText(g.cyclesReduce, Qt::AlignCenter, QStringLiteral("-"));
}

void PlayListDelegate::drawOperationButton(QPainter *painter, QRect deleteRect) const
{
    // The up and down arrows are placed relative to the delete icon's rect, through upArea and
    // downArea.
    painter->drawPixmap(PlayListRowGeometry::upArea(deleteRect),
                        rowPicture(QStringLiteral("icon_upUnselect.png")));
    painter->drawPixmap(PlayListRowGeometry::downArea(deleteRect),
                        rowPicture(QStringLiteral("icon_downUnselect.png")));
}

QSize PlayListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Every row has the same height, PlayListRowGeometry::RowHeight.
    return RowDelegateSupport::rowSize(option, PlayListRowGeometry::RowHeight);
}

QWidget *PlayListDelegate::createEditor(QWidget *, const QStyleOptionViewItem &,
                                        const QModelIndex &) const
{
    // Rows are never edited in place.
    return nullptr;
}

bool PlayListDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Only events for which rowMousePosition gives a position reach rowMouseEvent; all others are
    // ignored here.
    if (const auto pos = RowDelegateSupport::rowMousePosition(event, index))
        rowMouseEvent(event->type(), *pos, option, index);
    return false;
}

void PlayListDelegate::rowMouseEvent(QEvent::Type type, const QPoint &pos,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const auto record = RowRecord::read<PlayListItem>(index);
    const PlayListRowGeometry g =
        PlayListRowGeometry::compute(option.rect, record.name, option.font);
    const int row = index.row();

    const bool onPlay = mMode == PlayListMode && g.play.contains(pos);
    const bool onOther = g.remove.contains(pos) || g.cyclesAdd.contains(pos) ||
                         g.cyclesReduce.contains(pos) || g.up.contains(pos) || g.down.contains(pos);
    // The hover signals fire for any target, not just play. Outside PlayListMode the play area is
    // not a target.
    const bool overNoTarget = !onPlay && !onOther;
    if (overNoTarget)
        emit playButtonLeaved();
    else
        emit playButtonEntered();

    // Mouse moves only update the hover signals; only a press or a double-click acts.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return;

    // The cycle and up/down buttons act on both press and double-click. A quick double-click on
    // "+" therefore raises the cycles by two, once for the press and once for the double-click.
    if (g.cyclesAdd.contains(pos)) {
        qDebug("Tesk cycles add button pressed");
        emit playListItemButtonPressed(Pl::CyclesAddButton, row);
    } else if (g.cyclesReduce.contains(pos)) {
        qDebug("Tesk cycles reduce button pressed");
        emit playListItemButtonPressed(Pl::CyclesReduceButton, row);
    } else if (g.up.contains(pos)) {
        qDebug("Tesk index up button pressed");
        emit playListItemButtonPressed(Pl::IndexUpButton, row);
    } else if (g.down.contains(pos)) {
        qDebug("Tesk index down button pressed");
        emit playListItemButtonPressed(Pl::IndexDownButton, row);
    } else if (type == QEvent::MouseButtonPress && g.remove.contains(pos)) {
        // Before play: a long name puts the play picture under the delete
        // icon, and the icon at the row's end is what the user aims at.
        emit playListItemButtonPressed(Pl::DeleteButton, row);
    } else if (type == QEvent::MouseButtonPress && g.play.contains(pos)) {
        // Acts in both modes; in edit mode the page listens to nothing.
        emit playListItemButtonPressed(Pl::PlayButton, row);
    } else if (type == QEvent::MouseButtonDblClick && overNoTarget) {
        // Double-clicking anywhere off a target plays the row. Outside PlayListMode this includes
        // the play area, since it is not a target there.
        emit playListItemButtonPressed(Pl::PlayButton, row);
    }
}
