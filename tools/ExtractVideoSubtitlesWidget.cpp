#include "tools/ExtractVideoSubtitlesWidget.h"

#include "common/TargetLanguages.h"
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

    setHelp(tr("AI extract of subtitle files"),
            tr("How to extract subtitle files from video streams?"),
            tr("1. Click the \"Add Videos\" button in the upper left corner or drag the "
               "video here"),
            tr("2. Choose the desired subtitle language"),
            tr("3. Click the \"Extract\" button to start"),
            tr("Note: This feature is used by AI to extract hard subtitles from video "
               "streams. If language is selected, language conversion will be performed "
               "after extraction"));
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
