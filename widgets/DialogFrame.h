#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace MyQtCustom {
class BgIconButton;
class LabelButton;

// The look the custom dialogs share: frameless, translucent, application-
// modal and on top, a skinned frame, a close button at the top right and the
// program's icon and title.
class DialogFrame
{
public:
    static void setDialogWindow(QDialog *dialog, int width, int height);
    // The frame covering the dialog, in the skin's "Dialog" colours.
    static QWidget *createBackground(QDialog *dialog);
    static BgIconButton *createCloseButton(QDialog *dialog);
    // One of the dialog buttons: skin section "Button1" for the first and
    // "Button3" for the second, at least 80 wide, 32 high (before scaling).
    static LabelButton *createButton(QDialog *dialog, const QString &text, const QString &section);
    // Replaces a box's two buttons: a non-empty text makes the button (named
    // "firstButton" / "secondButton") and connects its click to the slot.
    static void replaceButtons(QDialog *dialog, LabelButton *&first, LabelButton *&second,
                               const QString &firstText, const QString &secondText,
                               const char *firstSlot, const char *secondSlot);
    // Places one or two dialog buttons in a row at `y`, around the middle.
    static void placeButtons(int dialogWidth, int y, LabelButton *first, LabelButton *second);
    // "Organisation Application", or empty when both names are.
    static QString windowTitle();
};

} // namespace MyQtCustom
