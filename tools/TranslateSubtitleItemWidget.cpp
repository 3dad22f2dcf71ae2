/*
 * A translation row that relabels its start button "Translate" after the base row has set its
 * texts.
 */
#include "tools/TranslateSubtitleItemWidget.h"

TranslateSubtitleItemWidget::TranslateSubtitleItemWidget(QWidget *parent) : VoiceItemWidget(parent)
{}

void TranslateSubtitleItemWidget::FlushText()
{
    VoiceItemWidget::FlushText();
    renameStartButton(tr("Translate"));
}
