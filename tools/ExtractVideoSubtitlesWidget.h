#pragma once

#include "tools/ToolsBaseWidget.h"

class QComboBox;
class QLabel;

// The hard-subtitle extraction page: videos in, the subtitles burnt into
// their picture out as SRT files, named with the chosen language.
class ExtractVideoSubtitlesWidget : public ToolsBaseWidget
{
    Q_OBJECT

public:
    explicit ExtractVideoSubtitlesWidget(QWidget *parent = nullptr);

    void retranslateUi() override;
    void createItemWidget() override;
    void addItemData(VoiceData *record) override;
    void showListOrHelp(bool hasItems) override;

    QLabel *languageLabel = nullptr;
    QComboBox *languageComboBox = nullptr;

public slots:
    void translateLangComboBox_slots();
};
