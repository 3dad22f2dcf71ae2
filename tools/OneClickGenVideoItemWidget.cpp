/*
 * Uses the base row unchanged, except that its start button is labelled Generate.
 */
#include "tools/OneClickGenVideoItemWidget.h"

OneClickGenVideoItemWidget::OneClickGenVideoItemWidget(QWidget *parent)
    : GenVideoSubtitleItemWidget(parent)
{}

void OneClickGenVideoItemWidget::FlushText()
{
    VoiceItemWidget::FlushText();
    renameStartButton(tr("Generate"));
}
