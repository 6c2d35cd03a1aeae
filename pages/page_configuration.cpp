#include "page_configuration.h"
#include "ui_page_configuration.h"

Page_Configuration::Page_Configuration(QWidget *parent)
    : QWidget(parent), ui(new Ui::Page_Configuration), mParentWindow(parent)
{
    ui->setupUi(this);
    // A plain QWidget subclass paints no style-sheet background by itself.
    setAttribute(Qt::WA_StyledBackground);
}

Page_Configuration::~Page_Configuration()
{
    delete ui;
}

void Page_Configuration::setParentWindow(QWidget *window)
{
    mParentWindow = window;
}

void Page_Configuration::refreshConfiguration(bool refresh)
{
    Q_UNUSED(refresh)
}
