#include "page_playlist.h"
#include "ui_page_playlist.h"

Page_PlayList::Page_PlayList(QWidget *parent)
    : QWidget(parent), ui(new Ui::Page_PlayList), mParentWindow(parent)
{
    ui->setupUi(this);
    // A plain QWidget subclass paints no style-sheet background by itself.
    setAttribute(Qt::WA_StyledBackground);
}

Page_PlayList::~Page_PlayList()
{
    delete ui;
}

void Page_PlayList::setParentWindow(QWidget *window)
{
    mParentWindow = window;
}

void Page_PlayList::refresh() {}
