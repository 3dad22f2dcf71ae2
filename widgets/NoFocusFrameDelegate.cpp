/*
 * Paints items as the styled delegate does, but with the keyboard-focus state cleared, so no focus
 * frame is drawn.
 */
#include "widgets/NoFocusFrameDelegate.h"

NoFocusFrameDelegate::NoFocusFrameDelegate(QWidget *parent) : QStyledItemDelegate(parent) {}

void NoFocusFrameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    // The option arrives const, so the focus bit is cleared on a copy.
    QStyleOptionViewItem withoutFocus(option);
    withoutFocus.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, withoutFocus, index);
}
