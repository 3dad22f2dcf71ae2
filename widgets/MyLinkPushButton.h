#pragma once

#include <QLabel>
#include <QString>

namespace MyQtCustom {

// A label that swaps three texts (normal, hover, pressed), typically links.
class MyLinkPushButton : public QLabel
{
    Q_OBJECT

public:
    explicit MyLinkPushButton(QWidget *parent = nullptr);

    void setLinkText(const QString &normal, const QString &hover, const QString &pressed);

signals:
    void clicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_normalText;
    QString m_hoverText;
    QString m_pressedText;
};

} // namespace MyQtCustom
