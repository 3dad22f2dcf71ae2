#include "tools/GenVideoSubtitleItemWidget.h"

#include "tools/GenVideoSubtitleItemData.h"

#include <QLabel>

GenVideoSubtitleItemWidget::GenVideoSubtitleItemWidget(QWidget *parent) : VoiceItemWidget(parent) {}

void GenVideoSubtitleItemWidget::FlushText()
{
    VoiceItemWidget::FlushText();
    renameStartButton(tr("Generate"));
}

void GenVideoSubtitleItemWidget::updateStatus()
{
    VoiceItemWidget::updateStatus();
    auto *data = qobject_cast<GenVideoSubtitleItemData *>(item());
    if (data && data->state == VoiceData::StateFailed && !data->failReason.isEmpty())
        statusLabel->setText(tr("Failed: %1").arg(data->failReason));
}
