/*
 * Adds a target-language combo box to a tool page. The constructor creates the label and box in
 * the list area and connects the user's choice to the slot. A subclass fills the box through
 * fillLanguageChoice, which also writes the first entry's code into languageTarget. A choice
 * writes the chosen code there and marks every item new. The pair is shown only while the list has
 * items.
 */
#include "tools/LanguageToolsWidget.h"

#include "common/TargetLanguages.h"
#include "tools/LanguageChoice.h"
#include "tools/VoiceData.h"

#include <QComboBox>
#include <QLabel>

LanguageToolsWidget::LanguageToolsWidget(QWidget *parent) : ToolsBaseWidget(parent)
{
    showSidePanel = false;
    languageLabel = new QLabel(listArea);
    languageComboBox = new QComboBox(listArea);
    LanguageChoice::prepare(languageComboBox);
    // activated fires only on a user's choice, not on setCurrentIndex, so filling the box does not
    // reach the slot.
    connect(languageComboBox, SIGNAL(activated(int)), this, SLOT(translateLangComboBox_slots()));
}

void LanguageToolsWidget::fillLanguageChoice(const QString &noLanguage)
{
    QList<QPair<QString, QString>> entries;
    if (!noLanguage.isEmpty())
        entries.append({noLanguage, QString()});
    for (const TargetLanguages::Language &language : TargetLanguages::languages())
        entries.append({TargetLanguages::translatedName(language), language.code});
    LanguageChoice::setUp(languageComboBox, languageLabel, listArea->width(), entries,
                          tr("Language: "));
    // The slot is not triggered by filling, so the first entry's code is written here; a
    // no-language entry gives an empty code.
    languageTarget() = entries.first().second;
}

void LanguageToolsWidget::showListOrHelp(bool hasItems)
{
    ToolsBaseWidget::showListOrHelp(hasItems);
    languageLabel->setVisible(hasItems);
    languageComboBox->setVisible(hasItems);
}

void LanguageToolsWidget::translateLangComboBox_slots()
{
    languageTarget() = languageComboBox->currentData().toString();
    // Every item becomes new, so each job runs again for the newly chosen language.
    setAllItemsState(VoiceData::StateNew);
}
