#include "tools/ExtractVideoSubtitlesWidget.h"

#include "common/TargetLanguages.h"
#include "skin/SkinHelper_QSetting.h"
#include "tools/ExtractVideoSubtitleItemData.h"
#include "tools/ExtractVideoSubtitleItemWidget.h"
#include "tools/LanguageChoice.h"
#include "widgets/LabelButton.h"
#include "widgets/MyTableListWidget.h"

#include <QComboBox>
#include <QLabel>

ExtractVideoSubtitlesWidget::ExtractVideoSubtitlesWidget(QWidget *parent) : ToolsBaseWidget(parent)
{
    showSidePanel = false;
    languageLabel = new QLabel(listArea);
    languageComboBox = new QComboBox(listArea);
    LanguageChoice::prepare(languageComboBox);
    connect(languageComboBox, SIGNAL(activated(int)), this, SLOT(translateLangComboBox_slots()));
}

void ExtractVideoSubtitlesWidget::retranslateUi()
{
    ToolsBaseWidget::retranslateUi();
    convertButton->setText(tr("Generate All"));

    QList<QPair<QString, QString>> entries{{tr("Original"), QString()}};
    for (const TargetLanguages::Language &language : TargetLanguages::languages())
        entries.append({TargetLanguages::translatedName(language), language.code});
    LanguageChoice::setUp(languageComboBox, languageLabel, listArea->width(), entries,
                          tr("Language: "));
    g_ExtractLanguage = QString();

    helpDropBox->setStyleSheet(
        QStringLiteral("QWidget{border: 2px dashed ") +
        SkinHelper_QSetting::GetInstance()->GetSkinValue("main", "linecolor") +
        QStringLiteral("; border-radius: 6px;}"));
    styleHelpLabel(helpTitleLabel, tr("AI extract of subtitle files"), true, 16, "txtcolor");
    styleHelpLabel(helpQuestionLabel, tr("How to extract subtitle files from video streams?"), true,
                   15, "txtcolor2");
    styleHelpLabel(helpStep1Label,
                   tr("1. Click the \"Add Videos\" button in the upper left corner or drag the "
                      "video here"),
                   false, 14, "txtcolor2");
    styleHelpLabel(helpStep2Label, tr("2. Choose the desired subtitle language"), false, 14,
                   "txtcolor2");
    styleHelpLabel(helpStep3Label, tr("3. Click the \"Extract\" button to start"), false, 14,
                   "txtcolor2");
    styleHelpLabel(helpNoteLabel,
                   tr("Note: This feature is used by AI to extract hard subtitles from video "
                      "streams. If language is selected, language conversion will be performed "
                      "after extraction"),
                   false, 12, "txtcolor2");
    helpNoteLabel->setWordWrap(true);
}

void ExtractVideoSubtitlesWidget::createItemWidget()
{
    if (!itemList->m_itemWidgets.isEmpty())
        return;
    for (int i = 0; i < 30; ++i)
        connectItemWidget(new ExtractVideoSubtitleItemWidget(itemList->contentWidget()));
}

void ExtractVideoSubtitlesWidget::addItemData(VoiceData *record)
{
    ToolsBaseWidget::addItemData(record);
    appendToolItem(new ExtractVideoSubtitleItemData, record);
}

void ExtractVideoSubtitlesWidget::showListOrHelp(bool hasItems)
{
    ToolsBaseWidget::showListOrHelp(hasItems);
    languageLabel->setVisible(hasItems);
    languageComboBox->setVisible(hasItems);
}

void ExtractVideoSubtitlesWidget::translateLangComboBox_slots()
{
    g_ExtractLanguage = languageComboBox->currentData().toString();
    setAllItemsState(VoiceData::StateNew);
}
