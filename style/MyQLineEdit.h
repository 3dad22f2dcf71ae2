#pragma once

#include "widgets/MyLineEdit.h"

// The name field of a profile row: reports a click (pressClicked) and a left
// double click, and never shows a context menu.
class MyQLineEdit : public MyQtCustom::MyLineEdit
{
    Q_OBJECT

public:
    explicit MyQLineEdit(QWidget *parent = nullptr);

signals:
    void pressClicked();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};
