#pragma once

#include <QWidget>

namespace Ui {
class Page_Configuration;
}

// Third page: the connected device's settings.
class Page_Configuration final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(Page_Configuration)

public:
    explicit Page_Configuration(QWidget *parent = nullptr);
    ~Page_Configuration() override;

    void setParentWindow(QWidget *window);
    void refreshConfiguration(bool refresh);

private:
    Ui::Page_Configuration *ui = nullptr;
    QWidget *mParentWindow = nullptr;
};
