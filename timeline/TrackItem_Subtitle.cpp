#include "timeline/TrackItem_Subtitle.h"

#include "common/SrtMarkup.h"
#include "engine/CItemBaseInterface.h"
#include "engine/CSubTitleItem.h"
#include "skin/UiScale.h"
#include "timeline/JsonRecord.h"

#include <QLabel>

using MyQtCustom::UiScale;

const char *const TrackItem_Subtitle::kTextName = "subtitleItemText";

TrackItem_Subtitle::TrackItem_Subtitle(QWidget *parent) : CTrackItem(parent) {}

void TrackItem_Subtitle::createContent()
{
    CTrackItem::createContent();
    textLabel = new QLabel(this);
    textLabel->setObjectName(kTextName);
    letMouseThrough(textLabel);
    // Subtitle text comes from outside (files, recognition): never rich text.
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TrackItem_Subtitle::setJsonData(const QString &json)
{
    if (GetJsonItemType(json) != "input_media_subtitle")
        return;
    JsonRecord record(json);
    if (!record.valid())
        return;
    if (record.hasString("DefaultText"))
        subtitleText = GetJsonStringValue(json, "DefaultText");
    if (record.hasNumber("Duration")) {
        const qint64 duration = GetJsonNumberValue(json, "Duration");
        resize(int(qint64(double(duration) / 1000000.0 * pixelsPerSecond())), height());
    }
}

void TrackItem_Subtitle::loadThumbnails()
{
    if (!textLabel)
        return;
    if (m_textFromItem) {
        m_textFromItem = false;
        if (auto *subtitle = dynamic_cast<VESDKManager::CSubTitleItem *>(sdkItem))
            subtitleText = QString::fromStdString(subtitle->text);
    }
    // The words, as the preview shows them: SRT markup is no text.
    textLabel->setText(SrtMarkup::toPlainText(subtitleText));
    textLabel->setGeometry(UiScale::scaled(5), UiScale::scaled(2), width() - UiScale::scaled(10),
                           height() - UiScale::scaled(4));
}

void TrackItem_Subtitle::setSDKItem(VESDKManager::CItemBaseInterface *item)
{
    CTrackItem::setSDKItem(item);
    // The text is read when the item is shown: a row of a hundred thousand
    // subtitles shows a few dozen.
    m_textFromItem = true;
    loadThumbnails();
}

void TrackItem_Subtitle::setText(const QString &text)
{
    subtitleText = text;
    m_textFromItem = false;
    loadThumbnails();
}
