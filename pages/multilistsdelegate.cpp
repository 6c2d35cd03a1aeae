#include "multilistsdelegate.h"

#include "multilistrowgeometry.h"
#include "rowframe.h"
#include "rowpicture.h"

#include <QDebug>
#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>
#include <limits>

namespace {
// The row's playlist name, or none when the row holds something else.
QString nameOf(const QModelIndex &index)
{
    const QVariant data = index.data(Qt::UserRole + 1);
    return data.userType() == QMetaType::QString ? data.toString() : QString();
}
} // namespace

MultiListsDelegate::MultiListsDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void MultiListsDelegate::setCurrPlayListIndex(signed char index)
{
    mCurrPlayListIndex = index;
}

void MultiListsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    if (!index.isValid())
        return;

    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);

    const QString name = nameOf(index);
    const MultiListRowGeometry g =
        MultiListRowGeometry::compute(option.rect, index.row(), mCurrPlayListIndex, name);

    painter->setPen(Qt::gray);
    painter->drawText(g.number, Qt::AlignCenter, QString::number(index.row() + 1));

    painter->setPen(Qt::lightGray);
    painter->drawText(g.name, name, QTextOption());

    if (index.row() == mCurrPlayListIndex) {
        painter->setPen(Qt::darkGreen);
        painter->drawText(g.usingText, tr("is using"));
    }

    painter->setPen(QPen(Qt::gray, 0.5));
    painter->setBrush(Qt::NoBrush);
    if (!g.use.isEmpty()) {
        painter->drawRoundedRect(g.use, 14, 14, Qt::AbsoluteSize);
        painter->setPen(Qt::lightGray);
        painter->drawText(g.use, Qt::AlignCenter, tr("Use"));
    }
    painter->drawPixmap(g.detail, rowPicture(QStringLiteral("icon_detail2.png")));
    if (!g.remove.isEmpty())
        painter->drawPixmap(g.remove, rowPicture(QStringLiteral("icon_fileItemDelete.png")));

    RowFrame::paint(painter, option);

    painter->restore();
}

QSize MultiListsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), MultiListRowGeometry::RowHeight);
}

QWidget *MultiListsDelegate::createEditor(QWidget *, const QStyleOptionViewItem &,
                                          const QModelIndex &) const
{
    return nullptr;
}

bool MultiListsDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!RowFrame::isRowMouseEvent(event))
        return false;
    const QEvent::Type type = event->type();
    if (!index.isValid())
        return false;

    const MultiListRowGeometry g =
        MultiListRowGeometry::compute(option.rect, index.row(), mCurrPlayListIndex, QString());
    const QPoint pos = static_cast<QMouseEvent *>(event)->localPos().toPoint();

    if (g.use.contains(pos) || g.detail.contains(pos) || g.remove.contains(pos))
        emit multiListsButtonEntered();
    else
        emit multiListsButtonLeaved();

    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return false;
    // A row past the signed 8-bit range cannot be named to the device.
    if (index.row() > std::numeric_limits<signed char>::max())
        return false;

    const auto row = static_cast<signed char>(index.row());
    if (g.use.contains(pos)) {
        qDebug("rectButtonUse button pressed");
        emit multiListsButtonPressed(row, Ml::UseButton);
    } else if (g.detail.contains(pos)) {
        qDebug("detail button pressed");
        emit multiListsButtonPressed(row, Ml::DetailButton);
    } else if (g.remove.contains(pos)) {
        qDebug("delete button pressed");
        emit multiListsButtonPressed(row, Ml::DeleteButton);
    }
    return false;
}
