/*
 * Gives custom dialogs a shared window setup and shared parts: window flags and modality, a
 * skinned background, a close button, and one or two skinned buttons centred in a row. Every
 * function is static and works on the dialog passed in, and the widgets they create are children
 * of that dialog. Sizes go through s(), so each pixel number below is before UI scaling. The
 * window must be sized by setDialogWindow first, because the background and the close button read
 * the dialog's size when they are made.
 */
#include "widgets/DialogFrame.h"

#include "common/GlobalUserData.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "widgets/BgIconButton.h"
#include "widgets/LabelButton.h"

#include <QDialog>
#include <QIcon>
#include <QPixmap>

namespace MyQtCustom {

namespace {
int s(int n)
{
    return UiScale::scaled(n);
}
} // namespace

void DialogFrame::setDialogWindow(QDialog *dialog, int width, int height)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowStaysOnTopHint);
    dialog->setModal(true);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    dialog->resize(width, height);

    const QPixmap icon(":/images/program.png");
    // An icon or a title is set only when there is one to set.
    if (!icon.isNull())
        dialog->setWindowIcon(QIcon(icon));
    const QString title = windowTitle();
    if (!title.isEmpty())
        dialog->setWindowTitle(title);
}

QWidget *DialogFrame::createBackground(QDialog *dialog)
{
    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
    auto *background = new QWidget(dialog);
    background->setGeometry(0, 0, dialog->width(), dialog->height());
    background->setStyleSheet(
        "QWidget{border: 1px solid " + skin->GetSkinValue("Dialog", "bgbordercolor") +
        "; border-radius: 6px;background-color:" + skin->GetSkinValue("Dialog", "bgcolor") + ";}");
    return background;
}

BgIconButton *DialogFrame::createCloseButton(QDialog *dialog)
{
    auto *button = new BgIconButton(dialog);
    button->setObjectName("closeButton");
    // Placed from the right edge: on a 400-wide dialog at scale 1 it sits at x 365, y 12, 24 by
    // 24.
    button->setGeometry(dialog->width() - s(35), s(12), s(24), s(24));
    // The picture holds the four looks side by side, 48 pixels each.
    const QPixmap strip(":/images/login/close.png");
    QPixmap looks[4];
    for (int i = 0; i < 4; ++i)
        looks[i] = strip.isNull() ? QPixmap() : strip.copy(i * 48, 0, 48, 48);
    button->setIconPixmap(looks[0], looks[1], looks[2], looks[3]);
    button->setEnabled(true);
    return button;
}

LabelButton *DialogFrame::createButton(QDialog *dialog, const QString &text, const QString &section)
{
    auto *button = new LabelButton(dialog);
    button->resize(s(120), s(32));
    button->setText(text);
    button->setAlignment(Qt::AlignCenter);
    button->setSkinConfig(section, s(14), 0, s(16), 1, true, true, true, true);
    button->adjustSize();
    // The natural text width plus 32, with a minimum of 80: a 50-pixel text gives 82, and a
    // 30-pixel one gives 80.
    button->resize(qMax(button->width() + s(32), s(80)), s(32));
    button->show();
    return button;
}

void DialogFrame::replaceButtons(QDialog *dialog, LabelButton *&first, LabelButton *&second,
                                 const QString &firstText, const QString &secondText,
                                 const char *firstSlot, const char *secondSlot)
{
    // The old buttons go first, and the pointers are reset so that an empty text leaves that
    // button null. The slots are SLOT() strings connected to each button's clicked().
    delete first;
    delete second;
    first = nullptr;
    second = nullptr;
    if (!firstText.isEmpty()) {
        first = createButton(dialog, firstText, "Button1");
        first->setObjectName("firstButton");
        QObject::connect(first, SIGNAL(clicked()), dialog, firstSlot);
    }
    if (!secondText.isEmpty()) {
        second = createButton(dialog, secondText, "Button3");
        second->setObjectName("secondButton");
        QObject::connect(second, SIGNAL(clicked()), dialog, secondSlot);
    }
}

void DialogFrame::placeButtons(int dialogWidth, int y, LabelButton *first, LabelButton *second)
{
    if (first && second) {
        // Each button sits 20 from the middle: on a 400-wide dialog, a 100-wide first button goes
        // to x 80 and the second to x 220. A lone 80-wide button goes to x 160.
        first->move(dialogWidth / 2 - s(20) - first->width(), y);
        second->move(dialogWidth / 2 + s(20), y);
    } else if (LabelButton *only = first ? first : second) {
        only->move((dialogWidth - only->width()) / 2, y);
    }
}

QString DialogFrame::windowTitle()
{
    GlobalUserData *global = GlobalUserData::getInstance();
    if (!global)
        return QString();
    // When only one name is set, the joining space stays, for example as a leading space before
    // the application name.
    if (global->organizationName().isEmpty() && global->applicationName().isEmpty())
        return QString();
    return global->organizationName() + " " + global->applicationName();
}

} // namespace MyQtCustom
