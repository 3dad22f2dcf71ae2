/*
 * Sets up the language combo box and its label for a tool page. prepare fixes the combo box's
 * behaviour once: it is not editable and uses a delegate with no focus frame. setUp is called with
 * the list area's width and styles both widgets from the current skin. It places them in a row at
 * the top right of that area. It then refills the combo box, storing each code as the item's data.
 */
#include "tools/LanguageChoice.h"

#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "widgets/NoFocusFrameDelegate.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>

using MyQtCustom::UiScale;

void LanguageChoice::prepare(QComboBox *comboBox)
{
    comboBox->setEditable(false);
    comboBox->setItemDelegate(new NoFocusFrameDelegate(comboBox));
    comboBox->setIconSize(QSize(1, UiScale::scaled(30)));
}

void LanguageChoice::setUp(QComboBox *comboBox, QLabel *label, int areaWidth,
                           const QList<QPair<QString, QString>> &entries, const QString &labelText)
{
    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
    comboBox->setStyleSheet(
        skin->GetQComboBoxQSS(12, 30, 3, 1, 1, 1, 1, QStringLiteral("QComboBox")));
    // The box starts 132 scaled pixels from the right edge and is 120 wide, so its right side sits
    // 12 in from the edge (area 800 at scale 1: x 668, ending at 788).
    comboBox->setGeometry(areaWidth - UiScale::scaled(132), UiScale::scaled(15),
                          UiScale::scaled(120), UiScale::scaled(24));
    // Cleared first, so a repeated setUp replaces the entries rather than appending to them.
    comboBox->clear();
    const QIcon icon(QStringLiteral(":/images/arrowtest.png"));
    for (const auto &entry : entries)
        comboBox->addItem(icon, entry.first, entry.second);
    comboBox->setCurrentIndex(0);

    label->setStyleSheet(
        QStringLiteral("QLabel{font-size:%1px;border: 0px solid ").arg(UiScale::scaled(12)) +
        skin->GetSkinValue("main", "linecolor") + QStringLiteral(";color:") +
        skin->GetSkinValue("main", "txtcolor1") + QStringLiteral(";}"));
    label->setText(labelText);
    // The label ends 10 scaled pixels left of the box: 210 back, 200 wide.
    label->setGeometry(comboBox->x() - UiScale::scaled(210), UiScale::scaled(15),
                       UiScale::scaled(200), UiScale::scaled(24));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}
