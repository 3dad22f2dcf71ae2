#pragma once

#include "widgets/PictureBrush.h"

#include <QMouseEvent>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace MyQtCustom {

// The looks of a skinned button, numbered as the skin numbers them.
enum ButtonLook {
    NormalLook = 0,
    LightLook = 1,
    ClickedLook = 2,
    DisabledLook = 3,
    CheckedLook = 4
};

// Stores the five sheets of a button part in look order.
inline void storeLookSheets(QString (&sheets)[5], const QString &normal, const QString &light,
                            const QString &clicked, const QString &disabled, const QString &checked)
{
    sheets[NormalLook] = normal;
    sheets[LightLook] = light;
    sheets[ClickedLook] = clicked;
    sheets[DisabledLook] = disabled;
    sheets[CheckedLook] = checked;
}

// Gives `widget` a look's sheet. The same sheet again is skipped: setting
// one re-polishes the widget, and a button's setters each show its look.
inline void showLookSheet(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// What the skinned buttons share: their own enabled and checked flags, and
// the pointer and mouse handling that swaps their looks and reports a click
// when the left button is released inside the button that took the press.
//
// `Button` derives from this class (over `Base`, a QWidget kind), declares the
// signals Pressclicked(), clicked(), clicked(Button *), mouseEnter() and
// mouseLeave(), and shows a look with showLook(ButtonLook). `passesMouseOn`
// hands press and release to Base's own handlers first (a label lets an
// unhandled press travel on to its parent); otherwise they stop at the button.
template <class Button, class Base, bool passesMouseOn = false>
class ClickOnReleaseButton : public Base
{
public:
    explicit ClickOnReleaseButton(QWidget *parent = nullptr) : Base(parent) {}

    void setEnabled(bool enabled)
    {
        QWidget::setEnabled(enabled);
        m_enabled = enabled;
        applyStoredLook();
    }
    // Changes only the look: the QWidget enabled state is left as it is.
    void setChecked(bool checked)
    {
        m_checked = checked;
        applyStoredLook();
    }
    bool isButtonEnabled() const { return m_enabled; }
    bool isChecked() const { return m_checked; }

protected:
    // Disabled, else checked, else normal; hover and press show over it.
    ButtonLook storedLook() const
    {
        if (!m_enabled)
            return DisabledLook;
        return m_checked ? CheckedLook : NormalLook;
    }
    void applyStoredLook() { button()->showLook(storedLook()); }

    void enterEvent(QEvent *event) override
    {
        Base::enterEvent(event);
        if (!m_enabled)
            return;
        button()->showLook(LightLook);
        emit button()->mouseEnter();
    }

    void leaveEvent(QEvent *event) override
    {
        Base::leaveEvent(event);
        if (!m_enabled)
            return;
        applyStoredLook();
        emit button()->mouseLeave();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (!takeLeftButton(event, MouseStep::Press))
            return;
        button()->showLook(ClickedLook);
        emit button()->Pressclicked();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!takeLeftButton(event, MouseStep::Release))
            return;
        applyStoredLook();
        if (!isClickRelease(this, event->button(), event->pos()))
            return;
        // A slot may close the window; the second signal only if we still exist.
        QPointer<Button> self(button());
        emit self->clicked();
        if (self)
            emit self->clicked(self.data());
    }

private:
    Button *button() { return static_cast<Button *>(this); }

    enum class MouseStep { Press, Release };

    // Hands a press or release to Base's handler, or keeps it at the button;
    // true when it is the left button's and the button is enabled.
    bool takeLeftButton(QMouseEvent *event, MouseStep step)
    {
        if (!passesMouseOn)
            event->accept();
        else if (step == MouseStep::Press)
            Base::mousePressEvent(event);
        else
            Base::mouseReleaseEvent(event);
        return m_enabled && event->button() == Qt::LeftButton;
    }

    bool m_enabled = true;
    bool m_checked = false;
};

} // namespace MyQtCustom
