#include "tools/GenVideoSubtitlesWidget.h"

#include "common/TargetLanguages.h"
#include "skin/SkinHelper_QSetting.h"
#include "tools/GenVideoSubtitleItemData.h"
#include "tools/GenVideoSubtitleItemWidget.h"
#include "tools/LanguageChoice.h"
#include "widgets/LabelButton.h"
#include "widgets/MyTableListWidget.h"

#include <QComboBox>
#include <QLabel>

namespace {

QString skin(const QString &section, const QString &key)
{
    return SkinHelper_QSetting::GetInstance()->GetSkinValue(section, key);
}

} // namespace

GenVideoSubtitlesWidget::GenVideoSubtitlesWidget(QWidget *parent) : ToolsBaseWidget(parent)
{
    showSidePanel = false;
    languageLabel = new QLabel(listArea);
    languageComboBox = new QComboBox(listArea);
    LanguageChoice::prepare(languageComboBox);
    connect(languageComboBox, SIGNAL(activated(int)), this, SLOT(translateLangComboBox_slots()));
}

QString &GenVideoSubtitlesWidget::languageTarget()
{
    return g_GenVideoLanguage;
}

VoiceData *GenVideoSubtitlesWidget::newItem()
{
    return new GenVideoSubtitleItemData;
}

VoiceItemWidget *GenVideoSubtitlesWidget::newRow(QWidget *parent)
{
    return new GenVideoSubtitleItemWidget(parent);
}

void GenVideoSubtitlesWidget::setUpLanguageChoice()
{
    QList<QPair<QString, QString>> entries{{tr("Auto"), QString()}};
    for (const TargetLanguages::Language &language : TargetLanguages::languages())
        entries.append({TargetLanguages::translatedName(language), language.code});
    LanguageChoice::setUp(languageComboBox, languageLabel, listArea->width(), entries,
                          tr("Language: "));
    languageTarget() = QString();
}

void GenVideoSubtitlesWidget::retranslateUi()
{
    ToolsBaseWidget::retranslateUi();
    convertButton->setText(tr("Generate All"));
    setUpLanguageChoice();
    helpDropBox->setStyleSheet(QStringLiteral("QWidget{border: 2px dashed ") +
                               skin("main", "linecolor") +
                               QStringLiteral("; border-radius: 6px;}"));
    setHelpTexts();
}

void GenVideoSubtitlesWidget::setHelpTexts()
{
    styleHelpLabel(helpTitleLabel, tr("AI generates subtitle files"), true, 16, "txtcolor");
    styleHelpLabel(helpQuestionLabel, tr("How to quickly generate video subtitle files?"), true, 15,
                   "txtcolor2");
    styleHelpLabel(helpStep1Label,
                   tr("1. Click the \"Add Videos\" button in the upper left corner or drag the "
                      "video here"),
                   false, 14, "txtcolor2");
    styleHelpLabel(helpStep2Label, tr("2. Select the subtitle language you want to generate"),
                   false, 14, "txtcolor2");
    styleHelpLabel(helpStep3Label, tr("3. Click the \"Generate\" button to start"), false, 14,
                   "txtcolor2");
    styleHelpLabel(helpNoteLabel,
                   tr("Note: This feature is used by AI to extract subtitle files through audio "
                      "stream recognition. Speech is recognised offline in English only; videos "
                      "in other languages may not be generated or may be inaccurate"),
                   false, 12, "txtcolor2");
    helpNoteLabel->setWordWrap(true);
}

void GenVideoSubtitlesWidget::createItemWidget()
{
    if (!itemList->m_itemWidgets.isEmpty())
        return;
    for (int i = 0; i < 30; ++i)
        connectItemWidget(newRow(itemList->contentWidget()));
}

void GenVideoSubtitlesWidget::addItemData(VoiceData *record)
{
    ToolsBaseWidget::addItemData(record);
    appendToolItem(newItem(), record);
}

void GenVideoSubtitlesWidget::showListOrHelp(bool hasItems)
{
    ToolsBaseWidget::showListOrHelp(hasItems);
    languageLabel->setVisible(hasItems);
    languageComboBox->setVisible(hasItems);
}

void GenVideoSubtitlesWidget::translateLangComboBox_slots()
{
    languageTarget() = languageComboBox->currentData().toString();
    setAllItemsState(VoiceData::StateNew);
}
