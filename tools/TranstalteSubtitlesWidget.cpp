/*
 * Builds the subtitle translation page on top of the shared language page. It names its buttons
 * and help text, makes TranslateSubtitleItemData items and TranslateSubtitleItemWidget rows for
 * the base page to schedule, and ties the language choice to g_TranslateLanguage, which the items
 * read when they run.
 */
#include "tools/TranstalteSubtitlesWidget.h"

#include "common/QCommonUtils.h"
#include "skin/UiScale.h"
#include "tools/TranslateSubtitleItemData.h"
#include "tools/TranslateSubtitleItemWidget.h"
#include "widgets/LabelButton.h"
#include "widgets/MyTableListWidget.h"

using MyQtCustom::UiScale;

TranstalteSubtitlesWidget::TranstalteSubtitlesWidget(QWidget *parent) : LanguageToolsWidget(parent)
{}

// Returns a reference to the shared global, so a choice made on this page is the one the items
// read.
QString &TranstalteSubtitlesWidget::languageTarget()
{
    return g_TranslateLanguage;
}

void TranstalteSubtitlesWidget::retranslateUi()
{
    // The base texts are set first, and the lines below override them for this page.
    ToolsBaseWidget::retranslateUi();
    convertButton->setText(tr("Translate All"));
    addfileButton->setText(tr("Add SRT"));
    addfileButton->adjustSize();
    // The button is sized to its new text plus 40 scaled pixels of width, with a height of 30
    // scaled pixels.
    addfileButton->resize(addfileButton->width() + UiScale::scaled(40), UiScale::scaled(30));
    fillLanguageChoice(QString());

    setHelp(tr("AI translate subtitle files"), tr("How to quickly generate video subtitle files?"),
            tr("1. Click the \"Add SRT\" button in the upper left corner or drag the srt "
               "file to here"),
            tr("2. Select the subtitle language you want to translate"),
            tr("3. Click the \"Translate\" button to start"),
            tr("Note: This feature allows AI to translate source subtitle files into the "
               "desired language with an accuracy rate of over 98%."));
}

VoiceData *TranstalteSubtitlesWidget::newItem()
{
    return new TranslateSubtitleItemData;
}

VoiceItemWidget *TranstalteSubtitlesWidget::newRow(QWidget *parent)
{
    return new TranslateSubtitleItemWidget(parent);
}

void TranstalteSubtitlesWidget::addfileButton_slots()
{
    // A cancelled dialog gives an empty list and adds nothing.
    const QStringList files = askForFiles(QStringLiteral("Subtitle (*.srt)"));
    if (!files.isEmpty())
        addItemsFromPaths(files);
}
