#pragma once

#include "tools/VoiceItemWidget.h"

class MergeVideoSubtitleData;
class QComboBox;
class QLabel;

namespace MyQtCustom {
class LabelButton;
} // namespace MyQtCustom

// A row of the merge tool: in place of the media line it offers the subtitle
// files found beside the video, or a "..." button to choose one.
class MergeVideoSubtitleItemWidget : public VoiceItemWidget
{
    Q_OBJECT

public:
    explicit MergeVideoSubtitleItemWidget(QWidget *parent = nullptr);

    void FlushText() override;
    void updateStatus() override;

    // The bound merge item, or null.
    MergeVideoSubtitleData *mergeItem() const;

    QLabel *subtitleIcon = nullptr;
    QComboBox *subtitleComboBox = nullptr;
    QWidget *subtitleChooser = nullptr;
    QLabel *subtitleLabel = nullptr;
    MyQtCustom::LabelButton *addSubtitleButton = nullptr;

public slots:
    void selectexistComboBox_slots();
    void us_addButton_slots();
};
