#pragma once

#include "rowdelegate.h"
#include "videolistitembutton.h"

// Paints a video list row and turns clicks on its check box and delete icon
// into signals.
class VideoListDelegate final : public RowDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(VideoListDelegate)

public:
    explicit VideoListDelegate(QObject *parent = nullptr);

    QRect CheckBoxRect(const QStyleOptionViewItem &option) const;

signals:
    void itemButtonEntered();
    void itemButtonLeaved();
    void itemButtonClicked(Vl::VideoListItemButton button, int index);

private:
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option,
                  const QModelIndex &index) const override;
    void rowMouseEvent(QEvent::Type type, const QPoint &pos, const QStyleOptionViewItem &option,
                       const QModelIndex &index) override;
};
