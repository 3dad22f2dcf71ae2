#pragma once

#include <QLabel>
#include <QString>

namespace MyQtCustom {

// A label button painted in one of three named colours: normal, hover and
// disabled.
class MyTempButton1 : public QLabel
{
    Q_OBJECT

public:
    explicit MyTempButton1(QWidget *parent = nullptr);

    void setColor(const QString &normal, const QString &hover, const QString &disabled);
    void setEnabled(bool enabled);
    bool isButtonEnabled() const { return m_enabled; }

signals:
    void clicked();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    void paintColour(const QString &name);

    bool m_enabled = true;
    QString m_normalColour;
    QString m_hoverColour;
    QString m_disabledColour;
};

} // namespace MyQtCustom
