/*
 * Paints each video list row and turns mouse events on it into signals. Both paintRow and
 * rowMouseEvent take their rectangles from VideoListRowGeometry::compute, so what is drawn and
 * what is hit share one layout. paint wraps paintRow in RowDelegateSupport::paintClipped.
 * editorEvent passes mouse events over a valid row to rowMouseEvent. That method emits
 * itemButtonEntered or itemButtonLeaved on each event, and itemButtonClicked with the row number
 * for a check box release or a delete press; VideoList acts on that signal.
 */
#include "videolistdelegate.h"

#include "rowdelegatesupport.h"
#include "rowpicture.h"
#include "rowrecord.h"
#include "videoitem.h"
#include "videolistrowgeometry.h"

#include <QApplication>
#include <QDebug>
#include <QPainter>
#include <QStyleOptionButton>

VideoListDelegate::VideoListDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QRect VideoListDelegate::CheckBoxRect(const QStyleOptionViewItem &option) const
{
    // Same rectangle as the geometry's checkBox, since compute also takes it from checkBoxRect.
    return VideoListRowGeometry::checkBoxRect(option.rect);
}

void VideoListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    RowDelegateSupport::paintClipped(painter, option, index,
                                     [&] { paintRow(painter, option, index); });
}

void VideoListDelegate::paintRow(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    // A row holding something else shows as an unticked nameless file.
    const auto record = RowRecord::read<VideoItem>(index);
    // The view's font is passed so the name box is measured in the font that draws the name.
    const VideoListRowGeometry g =
        VideoListRowGeometry::compute(option.rect, record.name, option.font);

    QStyleOptionButton checkBox;
    checkBox.rect = g.checkBox;
    // A fresh option carrying only the enabled and on/off states, so the row's hover or focus does
    // not show on the box.
    checkBox.state =
        QStyle::State_Enabled | (record.selected ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &checkBox, painter);

    // The number shown is the model row, not anything stored in the record.
    RowDelegateSupport::paintNumber(painter, g.number, index.row());

    // The tick is the check box's alone: every row shows the unselected marker.
    const QPixmap marker = rowPicture(QStringLiteral("icon_videoUnselect.png"));
    painter->drawPixmap(g.videoMarker(marker.height()), marker);

    painter->setPen(Qt::lightGray);
    RowDelegateSupport::paintName(painter, g.name, g.row, record.name);
    painter->drawText(g.size, Qt::AlignCenter, record.size);

    painter->drawPixmap(g.remove, rowPicture(QStringLiteral("icon_fileItemDelete.png")));

    RowDelegateSupport::paintFrame(painter, option);
}

QSize VideoListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Every row has the fixed height RowHeight, 58 pixels.
    return RowDelegateSupport::rowSize(option, VideoListRowGeometry::RowHeight);
}

QWidget *VideoListDelegate::createEditor(QWidget *, const QStyleOptionViewItem &,
                                         const QModelIndex &) const
{
    // Rows are never edited in place.
    return nullptr;
}

bool VideoListDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (const auto pos = RowDelegateSupport::rowMousePosition(event, index))
        rowMouseEvent(event->type(), *pos, option, index);
    return false;
}

void VideoListDelegate::rowMouseEvent(QEvent::Type type, const QPoint &pos,
                                      const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The name does not matter for the targets.
    const VideoListRowGeometry g = VideoListRowGeometry::compute(option.rect, QString());

    // Runs on every mouse event over the row, moves included, so listeners get repeated enters and
    // leaves while the pointer stays put.
    if (g.checkBox.contains(pos) || g.remove.contains(pos))
        emit itemButtonEntered();
    else
        emit itemButtonLeaved();

    // The tick acts on release, but deletion acts on a press or a double click over the icon.
    if (type == QEvent::MouseButtonRelease && g.checkBox.contains(pos)) {
        qDebug("Tesk checkbox released");
        emit itemButtonClicked(Vl::CheckBoxButton, index.row());
    } else if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
               g.remove.contains(pos)) {
        qDebug("Tesk videolist delete button pressed");
        emit itemButtonClicked(Vl::DeleteButton, index.row());
    }
}
