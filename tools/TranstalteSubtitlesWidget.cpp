#include "tools/TranstalteSubtitlesWidget.h"

#include "common/QCommonUtils.h"
#include "common/TargetLanguages.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "tools/LanguageChoice.h"
#include "tools/TranslateSubtitleItemData.h"
#include "tools/TranslateSubtitleItemWidget.h"
#include "widgets/LabelButton.h"
#include "widgets/MyTableListWidget.h"

#include <QComboBox>
#include <QLabel>

using MyQtCustom::UiScale;

TranstalteSubtitlesWidget::TranstalteSubtitlesWidget(QWidget *parent) : ToolsBaseWidget(parent)
{
    showSidePanel = false;
    languageLabel = new QLabel(listArea);
    languageComboBox = new QComboBox(listArea);
    LanguageChoice::prepare(languageComboBox);
    connect(languageComboBox, SIGNAL(activated(int)), this, SLOT(translateLangComboBox_slots()));
}

void TranstalteSubtitlesWidget::retranslateUi()
{
    ToolsBaseWidget::retranslateUi();
    convertButton->setText(tr("Translate All"));
    addfileButton->setText(tr("Add SRT"));
    addfileButton->adjustSize();
    addfileButton->resize(addfileButton->width() + UiScale::scaled(40), UiScale::scaled(30));

    QList<QPair<QString, QString>> entries;
    for (const TargetLanguages::Language &language : TargetLanguages::languages())
        entries.append({TargetLanguages::translatedName(language), language.code});
    LanguageChoice::setUp(languageComboBox, languageLabel, listArea->width(), entries,
                          tr("Language: "));
    g_TranslateLanguage = QStringLiteral("zh-Hans");

    helpDropBox->setStyleSheet(
        QStringLiteral("QWidget{border: 2px dashed ") +
        SkinHelper_QSetting::GetInstance()->GetSkinValue("main", "linecolor") +
        QStringLiteral("; border-radius: 6px;}"));
    styleHelpLabel(helpTitleLabel, tr("AI translate subtitle files"), true, 16, "txtcolor");
    styleHelpLabel(helpQuestionLabel, tr("How to quickly generate video subtitle files?"), true, 15,
                   "txtcolor2");
    styleHelpLabel(helpStep1Label,
                   tr("1. Click the \"Add SRT\" button in the upper left corner or drag the srt "
                      "file to here"),
                   false, 14, "txtcolor2");
    styleHelpLabel(helpStep2Label, tr("2. Select the subtitle language you want to translate"),
                   false, 14, "txtcolor2");
    styleHelpLabel(helpStep3Label, tr("3. Click the \"Translate\" button to start"), false, 14,
                   "txtcolor2");
    styleHelpLabel(helpNoteLabel,
                   tr("Note: This feature allows AI to translate source subtitle files into the "
                      "desired language with an accuracy rate of over 98%."),
                   false, 12, "txtcolor2");
    helpNoteLabel->setWordWrap(true);
}

void TranstalteSubtitlesWidget::createItemWidget()
{
    if (!itemList->m_itemWidgets.isEmpty())
        return;
    for (int i = 0; i < 30; ++i)
        connectItemWidget(new TranslateSubtitleItemWidget(itemList->contentWidget()));
}

void TranstalteSubtitlesWidget::addItemData(VoiceData *record)
{
    ToolsBaseWidget::addItemData(record);
    appendToolItem(new TranslateSubtitleItemData, record);
}

void TranstalteSubtitlesWidget::showListOrHelp(bool hasItems)
{
    ToolsBaseWidget::showListOrHelp(hasItems);
    languageLabel->setVisible(hasItems);
    languageComboBox->setVisible(hasItems);
}

void TranstalteSubtitlesWidget::addfileButton_slots()
{
    const QStringList files = askForFiles(QStringLiteral("Subtitle (*.srt)"));
    if (!files.isEmpty())
        addItemsFromPaths(files);
}

void TranstalteSubtitlesWidget::translateLangComboBox_slots()
{
    g_TranslateLanguage = languageComboBox->currentData().toString();
    setAllItemsState(VoiceData::StateNew);
}
