/*
 * Fills in the hard-subtitle extraction page on top of LanguageToolsWidget. languageTarget binds
 * the page's language choice to g_ExtractLanguage, which each ExtractVideoSubtitleItemData reads
 * when it starts. newItem and newRow supply the item and row that the page creates for each added
 * video.
 */
#include "tools/ExtractVideoSubtitlesWidget.h"

#include "tools/ExtractVideoSubtitleItemData.h"
#include "tools/ExtractVideoSubtitleItemWidget.h"
#include "widgets/LabelButton.h"
#include "widgets/MyTableListWidget.h"

ExtractVideoSubtitlesWidget::ExtractVideoSubtitlesWidget(QWidget *parent)
    : LanguageToolsWidget(parent)
{}

QString &ExtractVideoSubtitlesWidget::languageTarget()
{
    // Returned by reference, so the base class writes the chosen code straight into the global.
    return g_ExtractLanguage;
}

void ExtractVideoSubtitlesWidget::retranslateUi()
{
    ToolsBaseWidget::retranslateUi();
    convertButton->setText(tr("Generate All"));
    // "Original" is the choice that leaves the code empty, which gives an output named BASE.srt
    // with no language part.
    fillLanguageChoice(tr("Original"));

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

VoiceData *ExtractVideoSubtitlesWidget::newItem()
{
    // Each call makes a new item, which reads the language only when it starts.
    return new ExtractVideoSubtitleItemData;
}

VoiceItemWidget *ExtractVideoSubtitlesWidget::newRow(QWidget *parent)
{
    return new ExtractVideoSubtitleItemWidget(parent);
}
