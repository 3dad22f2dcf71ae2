/*
 * Gives the shared row its extraction label: after the base refreshes its texts, the start button
 * reads "Extract".
 */
#include "tools/ExtractVideoSubtitleItemWidget.h"

ExtractVideoSubtitleItemWidget::ExtractVideoSubtitleItemWidget(QWidget *parent)
    : VoiceItemWidget(parent)
{}

void ExtractVideoSubtitleItemWidget::FlushText()
{
    VoiceItemWidget::FlushText();
    renameStartButton(tr("Extract"));
}
