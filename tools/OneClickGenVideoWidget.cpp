/*
 * Adapts the speech-to-text page into the one-click tool. The base page builds, lays out and runs
 * everything, and this class only swaps a few parts: the help note, the item and row types it
 * creates, and the language string its language choice edits.
 */
#include "tools/OneClickGenVideoWidget.h"

#include "tools/OneClickGenVideoItemData.h"
#include "tools/OneClickGenVideoItemWidget.h"

#include <QLabel>

OneClickGenVideoWidget::OneClickGenVideoWidget(QWidget *parent) : GenVideoSubtitlesWidget(parent) {}

void OneClickGenVideoWidget::setHelpTexts()
{
    GenVideoSubtitlesWidget::setHelpTexts();
    // Keeps every base help text and replaces only the note, left-aligned at 12 px in the
    // txtcolor2 skin colour.
    styleHelpLabel(helpNoteLabel,
                   tr("Note: This feature is used by AI to extract subtitle files through audio "
                      "stream recognition. Music type videos may not be generated or may be "
                      "inaccurate"),
                   false, 12, "txtcolor2");
}

VoiceData *OneClickGenVideoWidget::newItem()
{
    return new OneClickGenVideoItemData;
}

VoiceItemWidget *OneClickGenVideoWidget::newRow(QWidget *parent)
{
    return new OneClickGenVideoItemWidget(parent);
}

QString &OneClickGenVideoWidget::languageTarget()
{
    // Returned by reference, so a language chosen on this page goes straight into the string that
    // each one-click item reads as its target language.
    return g_OneClickLanguage;
}
