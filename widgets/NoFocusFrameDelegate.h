#pragma once

#include <QStyledItemDelegate>

// The item delegate of every skinned combo box: paints items as the styled
// delegate does, but never with the keyboard-focus frame.
class NoFocusFrameDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit NoFocusFrameDelegate(QWidget *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
