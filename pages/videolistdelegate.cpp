#include "videolistdelegate.h"

#include "rowframe.h"
#include "rowpicture.h"
#include "videoitem.h"
#include "videolistrowgeometry.h"

#include <QApplication>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTextOption>

namespace {
// The row's record, or an unticked nameless one when the row holds something else.
VideoItem recordOf(const QModelIndex &index)
{
    const QVariant data = index.data(Qt::UserRole + 1);
    if (data.userType() == qMetaTypeId<VideoItem>())
        return data.value<VideoItem>();
    return VideoItem();
}
} // namespace

VideoListDelegate::VideoListDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QRect VideoListDelegate::CheckBoxRect(const QStyleOptionViewItem &option) const
{
    return VideoListRowGeometry::checkBoxRect(option.rect);
}

void VideoListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    if (!index.isValid())
        return;

    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);

    const VideoItem record = recordOf(index);
    const VideoListRowGeometry g = VideoListRowGeometry::compute(option.rect, record.name);

    QStyleOptionButton checkBox;
    checkBox.rect = g.checkBox;
    checkBox.state =
        QStyle::State_Enabled | (record.selected ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &checkBox, painter);

    painter->setPen(Qt::gray);
    painter->drawText(g.number, Qt::AlignCenter, QString::number(index.row() + 1));

    // The tick is the check box's alone: every row shows the unselected marker.
    const QPixmap marker = rowPicture(QStringLiteral("icon_videoUnselect.png"));
    painter->drawPixmap(g.videoMarker(marker.height()), marker);

    painter->setPen(Qt::lightGray);
    painter->drawText(g.name, record.name, QTextOption());
    painter->drawText(g.size, Qt::AlignCenter, record.size);

    painter->drawPixmap(g.remove, rowPicture(QStringLiteral("icon_fileItemDelete.png")));

    RowFrame::paint(painter, option);

    painter->restore();
}

QSize VideoListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), VideoListRowGeometry::RowHeight);
}

QWidget *VideoListDelegate::createEditor(QWidget *, const QStyleOptionViewItem &,
                                         const QModelIndex &) const
{
    return nullptr;
}

bool VideoListDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!RowFrame::isRowMouseEvent(event))
        return false;
    const QEvent::Type type = event->type();
    if (!index.isValid())
        return false;

    // The name does not matter for the targets.
    const VideoListRowGeometry g = VideoListRowGeometry::compute(option.rect, QString());
    const QPoint pos = static_cast<QMouseEvent *>(event)->localPos().toPoint();

    if (g.checkBox.contains(pos) || g.remove.contains(pos))
        emit itemButtonEntered();
    else
        emit itemButtonLeaved();

    if (type == QEvent::MouseButtonRelease && g.checkBox.contains(pos)) {
        qDebug("Tesk checkbox released");
        emit itemButtonClicked(Vl::CheckBoxButton, index.row());
    } else if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
               g.remove.contains(pos)) {
        qDebug("Tesk videolist delete button pressed");
        emit itemButtonClicked(Vl::DeleteButton, index.row());
    }
    return false;
}
