#pragma once

#include "rowtarget.h"
#include "viewtest.h"

#include <QAbstractItemModel>
#include <QFrame>
#include <QList>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

// A view set up the way the playlist page sets up its views; the fixture of
// each view's test fills it and shows it.
template <typename View> struct ListViewFixture
{
    View view;

    explicit ListViewFixture(int width)
    {
        view.setAttribute(Qt::WA_MouseTracking);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(width, 400);
    }

    QRect rowRect(int row) const { return rowRectOf(view, row); }

    // Row i of the model holds records[i] under `role`, and there is no other row.
    template <typename Record> bool modelHolds(const QList<Record> &records, int role) const
    {
        const QAbstractItemModel *model = view.model();
        if (model->rowCount() != records.size())
            return false;
        for (int row = 0; row < records.size(); ++row) {
            const QVariant data = model->index(row, 0).data(role);
            if (!(data.template value<Record>() == records.at(row)))
                return false;
        }
        return true;
    }
};

// Appends a row whose cell holds `data` under `role`, as the views store
// their records; the model owns the cell.
inline QStandardItem *appendCell(QStandardItemModel &model, const QVariant &data, int role)
{
    auto *cell = new QStandardItem;
    cell->setData(data, role);
    model.appendRow(cell);
    return cell;
}

// The row indices the views' signals carried as their first argument.
inline QList<int> signedIndices(const QSignalSpy &spy)
{
    QList<int> out;
    for (const QList<QVariant> &args : spy)
        out.append(args.at(0).value<signed char>());
    return out;
}

// A data row named "<name> @<width>" whose first column is the width.
inline QTestData &rowAtWidth(const QString &name, int width)
{
    return QTest::newRow(qPrintable(QStringLiteral("%1 @%2").arg(name).arg(width))) << width;
}

// Hovers `from`, then `to`: the cursor turns from the one shape into the
// other (into the hand when `toHand`). Starting from the opposite shape
// makes the move have to change it.
inline void expectCursorTurn(QListView &view, const QPoint &from, const QPoint &to, bool toHand)
{
    hoverAt(view.viewport(), from);
    QCOMPARE(view.cursor().shape(), toHand ? Qt::ArrowCursor : Qt::PointingHandCursor);
    hoverAt(view.viewport(), to);
    QCOMPARE(view.cursor().shape(), toHand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
