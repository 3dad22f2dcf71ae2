#pragma once

#include "tools/ToolsBaseWidget.h"

class MergeVideoSubtitleData;
class MyCaptionEffectItem;
class QCheckBox;

// The merge tool: puts a subtitle file into each video of the list, as a
// subtitle track (Softcode) or drawn into the picture with a caption preset
// (Burn-In). Subtitle files beside each added video are offered in its row.
class MergeVideoSubtitleWidget : public ToolsBaseWidget
{
    Q_OBJECT

public:
    explicit MergeVideoSubtitleWidget(QWidget *parent = nullptr);

    void layoutWidgets() override;
    void updateStyleSheet() override;
    void retranslateUi() override;
    QString toolName() override;
    void addItemData(VoiceData *record) override;
    void showListOrHelp(bool hasItems) override;
    // Lists the .srt and .vtt files named after the item's video.
    virtual void findSubtitleFiles(MergeVideoSubtitleData *item);

    QCheckBox *burninCheckBox = nullptr;
    QCheckBox *softcodeCheckBox = nullptr;
    MyCaptionEffectItem *effectTile = nullptr;

public slots:
    void srt_BurninButton_slots();
    void srt_softcodeButton_slots();
    void srt_effectButton_slots(MyCaptionEffectItem *item);
    void srt_effectAction_slots(MyCaptionEffectItem *item);

protected:
    VoiceItemWidget *newRow(QWidget *parent) override;
};
