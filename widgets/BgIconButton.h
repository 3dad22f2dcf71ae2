#pragma once

#include "widgets/ClickOnReleaseButton.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace MyQtCustom {

// A picture button: a background area styled by a sheet, covered by a
// picture stretched over the whole button. Keeps its own enabled and checked
// flags and swaps sheet and picture on hover, press, setEnabled, setChecked.
class BgIconButton : public ClickOnReleaseButton<BgIconButton, QWidget>
{
    Q_OBJECT

public:
    explicit BgIconButton(QWidget *parent = nullptr);

    void setBgStyeSheet(const QString &normal, const QString &light, const QString &disabled,
                        const QString &checked);
    // Stored only: the pictures show at the next change of look.
    void setIconPixmap(const QPixmap &normal, const QPixmap &light, const QPixmap &disabled,
                       const QPixmap &checked);
    void setIconPixmap(const QString &normal, const QString &light, const QString &disabled,
                       const QString &checked);
    // Turns the normal, light and disabled pictures; turns add up over calls.
    void setIconRotate(int degrees);

    QWidget *backgroundWidget() const { return m_background; }
    QWidget *iconWidget() const { return m_icon; }
    QPixmap normalPixmap() const { return m_normalPixmap; }
    QPixmap lightPixmap() const { return m_lightPixmap; }
    QPixmap disabledPixmap() const { return m_disabledPixmap; }
    QPixmap checkedPixmap() const { return m_checkedPixmap; }

signals:
    void Pressclicked();
    void clicked();
    void clicked(MyQtCustom::BgIconButton *button);
    void mouseEnter();
    void mouseLeave();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class ClickOnReleaseButton<BgIconButton, QWidget>;
    // A press shows the light look: there is no clicked sheet or picture.
    void showLook(ButtonLook look);

    QWidget *m_background = nullptr;
    QWidget *m_icon = nullptr;
    QPixmap m_normalPixmap;
    QPixmap m_lightPixmap;
    QPixmap m_disabledPixmap;
    QPixmap m_checkedPixmap;
    QString m_normalSheet;
    QString m_lightSheet;
    QString m_disabledSheet;
    QString m_checkedSheet;
};

} // namespace MyQtCustom

Q_DECLARE_METATYPE(MyQtCustom::BgIconButton *)
