#pragma once

#include <QLabel>
#include <QString>

namespace MyQtCustom {

// A boxed label button with three sheets that the owner writes directly;
// it has no checked state and no pressed look.
class MyTempButton2 : public QLabel
{
    Q_OBJECT

public:
    explicit MyTempButton2(QWidget *parent = nullptr);

    void setEnabled(bool enabled);
    bool isButtonEnabled() const { return m_enabled; }

    QString normalStyleSheet;
    QString lightStyleSheet;
    QString disabledStyleSheet;

signals:
    void clicked();
    void clicked(MyQtCustom::MyTempButton2 *button);
    void Pressclicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_enabled = true;
};

} // namespace MyQtCustom

Q_DECLARE_METATYPE(MyQtCustom::MyTempButton2 *)
