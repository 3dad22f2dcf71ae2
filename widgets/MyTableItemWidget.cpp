/*
 * Gives every row hook an empty default, so a plain row draws nothing.
 */
#include "widgets/MyTableItemWidget.h"

MyTableItemWidget::MyTableItemWidget(QWidget *parent) : QWidget(parent) {}

void MyTableItemWidget::setHighlighted(bool on)
{
    Q_UNUSED(on);
}

void MyTableItemWidget::Layout() {}

void MyTableItemWidget::loadSkin() {}

void MyTableItemWidget::FlushText() {}

void MyTableItemWidget::updateStatus() {}
