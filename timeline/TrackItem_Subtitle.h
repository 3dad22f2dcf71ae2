#pragma once

#include "timeline/CTrackItem.h"

class QLabel;

// The item of one subtitle: its source text in one label across the box.
class TrackItem_Subtitle : public CTrackItem
{
    Q_OBJECT

public:
    // The object name the row's style sheet styles the text by.
    static const char *const kTextName;

    explicit TrackItem_Subtitle(QWidget *parent);

    void setJsonData(const QString &json) override;
    void loadThumbnails() override;
    void setSDKItem(VESDKManager::CItemBaseInterface *item) override;

    void setText(const QString &text);

    // The text the item shows; read from its engine item when it is shown.
    QString subtitleText;
    // Null until the item is realized.
    QLabel *textLabel = nullptr;

protected:
    void createContent() override;

private:
    // Set while subtitleText still has to be read from the engine item.
    bool m_textFromItem = false;
};
