#pragma once

#include "timeline/CTrackItem.h"

class QLabel;

// The item of one subtitle: its source text in one label across the box.
class TrackItem_Subtitle : public CTrackItem
{
    Q_OBJECT

public:
    explicit TrackItem_Subtitle(QWidget *parent);

    void setJsonData(const QString &json) override;
    void loadThumbnails() override;
    void setSDKItem(VESDKManager::CItemBaseInterface *item) override;

    void setText(const QString &text);

    QString subtitleText;
    QLabel *textLabel = nullptr;
};
