#pragma once

#include <QWidget>

namespace MyQtCustomLV {
class CBaseInfo;

// One row of a MyVerticalListWidget, showing one record; free while hidden.
class ItemBaseWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ItemBaseWidget(QWidget *parent = nullptr);

    virtual void setItemData(CBaseInfo *data);
    virtual CBaseInfo *itemData();
    // Redraws the row from its record.
    virtual void updateItem();

signals:
    void doubleClicked(QWidget *row);
    void clicked(QWidget *row);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    CBaseInfo *m_itemData = nullptr;
};

} // namespace MyQtCustomLV
