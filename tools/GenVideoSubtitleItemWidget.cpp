/*
 * Labels the shared row's start button "Generate" after the base refreshes its texts.
 */
#include "tools/GenVideoSubtitleItemWidget.h"

GenVideoSubtitleItemWidget::GenVideoSubtitleItemWidget(QWidget *parent) : VoiceItemWidget(parent) {}

void GenVideoSubtitleItemWidget::FlushText()
{
    VoiceItemWidget::FlushText();
    renameStartButton(tr("Generate"));
}
