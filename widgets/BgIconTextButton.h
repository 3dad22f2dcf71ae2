#pragma once

#include "widgets/ClickOnReleaseButton.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;

namespace MyQtCustom {

// A button with a styled background, a picture area and a text label, each
// placed by the owner. Background and text take one sheet per look.
class BgIconTextButton : public ClickOnReleaseButton<BgIconTextButton, QWidget>
{
    Q_OBJECT

public:
    explicit BgIconTextButton(QWidget *parent = nullptr);

    void setSkinConfig(const QString &section, int fontPx, int weight, int radius, int borderWidth,
                       bool left, bool top, bool right, bool bottom);
    void setBgStyeSheet(const QString &normal, const QString &light, const QString &clicked,
                        const QString &disabled, const QString &checked);
    void setTextStyeSheet(const QString &normal, const QString &light, const QString &clicked,
                          const QString &disabled, const QString &checked);
    void setIconPixmap(const QPixmap &normal, const QPixmap &light, const QPixmap &disabled,
                       const QPixmap &checked);
    void setIconRotate(int degrees);

    void setGeometry(int x, int y, int w, int h);
    void setIconGeometry(int x, int y, int w, int h);
    void setTextGeometry(int x, int y, int w, int h);
    // Fits the text label to its text; returns its new width plus 10.
    int setTextadjustSize();

    QWidget *backgroundWidget() const { return m_background; }
    QWidget *iconWidget() const { return m_icon; }
    QLabel *textLabel() const { return m_text; }
    QPixmap normalPixmap() const { return m_pixmaps[0]; }
    QPixmap lightPixmap() const { return m_pixmaps[1]; }
    QPixmap disabledPixmap() const { return m_pixmaps[2]; }
    QPixmap checkedPixmap() const { return m_pixmaps[3]; }

signals:
    void Pressclicked();
    void clicked();
    void clicked(MyQtCustom::BgIconTextButton *button);
    void mouseEnter();
    void mouseLeave();

private:
    friend class ClickOnReleaseButton<BgIconTextButton, QWidget>;
    // A press shows the clicked sheets over the light picture.
    void showLook(ButtonLook look);

    QWidget *m_background = nullptr;
    QWidget *m_icon = nullptr;
    QLabel *m_text = nullptr;
    // normal, light, disabled, checked
    QPixmap m_pixmaps[4];
    // normal, light, clicked, disabled, checked
    QString m_bgSheets[5];
    QString m_textSheets[5];
};

} // namespace MyQtCustom

Q_DECLARE_METATYPE(MyQtCustom::BgIconTextButton *)
