/*
 * Fills in the speech-to-text page on top of LanguageToolsWidget. Its language choice is bound to
 * g_GenVideoLanguage, which GenVideoSubtitleItemData reads through targetLanguage as each step
 * starts. newItem and newRow give the item and row made for each added file, and the help lines
 * come from the virtual setHelpTexts.
 */
#include "tools/GenVideoSubtitlesWidget.h"

#include "tools/GenVideoSubtitleItemData.h"
#include "tools/GenVideoSubtitleItemWidget.h"
#include "widgets/LabelButton.h"
#include "widgets/MyTableListWidget.h"

GenVideoSubtitlesWidget::GenVideoSubtitlesWidget(QWidget *parent) : LanguageToolsWidget(parent) {}

QString &GenVideoSubtitlesWidget::languageTarget()
{
    // Returned by reference, so the base class stores the chosen code straight into the global
    // that every item reads.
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

void GenVideoSubtitlesWidget::retranslateUi()
{
    ToolsBaseWidget::retranslateUi();
    convertButton->setText(tr("Generate All"));
    // "Auto": no translation.
    fillLanguageChoice(tr("Auto"));
    // setHelpTexts is virtual, so a page built on this one can replace the help while keeping the
    // rest of retranslateUi.
    setHelpTexts();
}

void GenVideoSubtitlesWidget::setHelpTexts()
{
    setHelp(tr("AI generates subtitle files"), tr("How to quickly generate video subtitle files?"),
            tr("1. Click the \"Add Videos\" button in the upper left corner or drag the "
               "video here"),
            tr("2. Select the subtitle language you want to generate"),
            tr("3. Click the \"Generate\" button to start"),
            tr("Note: This feature is used by AI to extract subtitle files through audio "
               "stream recognition. Speech is recognised offline in English only; videos "
               "in other languages may not be generated or may be inaccurate"));
}
