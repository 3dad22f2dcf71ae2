/*
 * Re-emits the base edit's clicked signal as pressClicked and accepts every context-menu event
 * without showing a menu.
 */
#include "style/MyQLineEdit.h"

#include <QContextMenuEvent>

MyQLineEdit::MyQLineEdit(QWidget *parent) : MyQtCustom::MyLineEdit(parent)
{
    connect(this, &MyQtCustom::MyLineEdit::clicked, this, &MyQLineEdit::pressClicked);
}

void MyQLineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}
