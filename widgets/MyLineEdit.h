#pragma once

#include <QLineEdit>

namespace MyQtCustom {

// A line edit that reports clicks and left double-clicks.
class MyLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit MyLineEdit(QWidget *parent = nullptr);

signals:
    void doubleClicked();
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

} // namespace MyQtCustom
