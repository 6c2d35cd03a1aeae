/*
 * Paints each multi-list row and hit-tests it from the same MultiListRowGeometry, so what is drawn
 * and what a click hits stay in step. The row in use, set through setCurrPlayListIndex, decides
 * where the targets lie and which are absent. Mouse events over a row emit entered or leaved for
 * the cursor, and a press on a target emits the row and which target it was.
 */
#include "multilistsdelegate.h"

#include "multilistrowgeometry.h"
#include "rowdelegatesupport.h"
#include "rowpicture.h"
#include "rowrecord.h"

#include <QDebug>
#include <QFont>
#include <QPainter>
#include <limits>

MultiListsDelegate::MultiListsDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void MultiListsDelegate::setCurrPlayListIndex(signed char index)
{
    mCurrPlayListIndex = index;
}

void MultiListsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    RowDelegateSupport::paintClipped(painter, option, index,
                                     [&] { paintRow(painter, option, index); });
}

void MultiListsDelegate::paintRow(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // The row's playlist name, or none when the row holds something else.
    const auto name = RowRecord::read<QString>(index);
    // Built with the row's font, so the name box fits the text as drawn.
    const MultiListRowGeometry g = MultiListRowGeometry::compute(
        option.rect, index.row(), mCurrPlayListIndex, name, option.font);

    RowDelegateSupport::paintNumber(painter, g.number, index.row());

    painter->setPen(Qt::lightGray);
    RowDelegateSupport::paintName(painter, g.name, g.row, name);

    if (index.row() == mCurrPlayListIndex) {
        painter->setPen(Qt::darkGreen);
        painter->drawText(g.usingText, tr("is using"));
    }

    painter->setPen(QPen(Qt::gray, 0.5));
    painter->setBrush(Qt::NoBrush);
    // Absent targets are empty rectangles: no Use on the row in use, and no delete on row 0 or on
    // the row in use.
    if (!g.use.isEmpty()) {
        painter->drawRoundedRect(g.use, 14, 14, Qt::AbsoluteSize);
        painter->setPen(Qt::lightGray);
        painter->drawText(g.use, Qt::AlignCenter, tr("Use"));
    }
    painter->drawPixmap(g.detail, rowPicture(QStringLiteral("icon_detail2.png")));
    if (!g.remove.isEmpty())
        painter->drawPixmap(g.remove, rowPicture(QStringLiteral("icon_fileItemDelete.png")));

    RowDelegateSupport::paintFrame(painter, option);
}

QSize MultiListsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return RowDelegateSupport::rowSize(option, MultiListRowGeometry::RowHeight);
}

QWidget *MultiListsDelegate::createEditor(QWidget *, const QStyleOptionViewItem &,
                                          const QModelIndex &) const
{
    // Rows are never edited in place.
    return nullptr;
}

bool MultiListsDelegate::editorEvent(QEvent *event, QAbstractItemModel *,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (const auto pos = RowDelegateSupport::rowMousePosition(event, index))
        rowMouseEvent(event->type(), *pos, option, index);
    return false;
}

void MultiListsDelegate::rowMouseEvent(QEvent::Type type, const QPoint &pos,
                                       const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The name and font only size the name box, which is not a target, so an empty name gives the
    // same target rectangles that painting uses.
    const MultiListRowGeometry g =
        MultiListRowGeometry::compute(option.rect, index.row(), mCurrPlayListIndex, QString());

    // Sent on every mouse event over a row, presses included, so the cursor follows the pointer.
    if (g.use.contains(pos) || g.detail.contains(pos) || g.remove.contains(pos))
        emit multiListsButtonEntered();
    else
        emit multiListsButtonLeaved();

    // A double click arrives after its own first press, so it reports the same target twice.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return;
    // A row past the signed 8-bit range cannot be named to the device.
    if (index.row() > std::numeric_limits<signed char>::max())
        return;

    const auto row = static_cast<signed char>(index.row());
    // The three rectangles do not overlap, so each press reports at most one target.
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
}
