#pragma once

#include <QWidget>

namespace Ui {
class Page_PlayList;
}

// Second page: what the connected device plays.
class Page_PlayList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(Page_PlayList)

public:
    explicit Page_PlayList(QWidget *parent = nullptr);
    ~Page_PlayList() override;

    void setParentWindow(QWidget *window);
    void refresh();

private:
    Ui::Page_PlayList *ui = nullptr;
    QWidget *mParentWindow = nullptr;
};
