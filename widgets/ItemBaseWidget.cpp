/*
 * A list-row widget that holds a record pointer and reports clicks and left double-clicks on
 * itself as signals.
 */
#include "widgets/ItemBaseWidget.h"

#include "widgets/PictureBrush.h"

#include <QMouseEvent>

namespace MyQtCustomLV {

ItemBaseWidget::ItemBaseWidget(QWidget *parent) : QWidget(parent) {}

void ItemBaseWidget::setItemData(CBaseInfo *data)
{
    m_itemData = data;
}

CBaseInfo *ItemBaseWidget::itemData()
{
    return m_itemData;
}

void ItemBaseWidget::updateItem() {}

void ItemBaseWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // The base handler runs first; clicked is sent only for a release that isClickRelease accepts.
    if (MyQtCustom::isClickRelease(this, event->button(), event->pos()))
        emit clicked(this);
}

void ItemBaseWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(this);
}

} // namespace MyQtCustomLV
