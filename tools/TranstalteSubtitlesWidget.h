#pragma once

#include "tools/ToolsBaseWidget.h"

class QComboBox;
class QLabel;

// The translation page: SRT files in, each translated by the helper
// program into the chosen language.
class TranstalteSubtitlesWidget : public ToolsBaseWidget
{
    Q_OBJECT

public:
    explicit TranstalteSubtitlesWidget(QWidget *parent = nullptr);

    void retranslateUi() override;
    void createItemWidget() override;
    void addItemData(VoiceData *record) override;
    void showListOrHelp(bool hasItems) override;

    QLabel *languageLabel = nullptr;
    QComboBox *languageComboBox = nullptr;

public slots:
    void addfileButton_slots() override;
    void translateLangComboBox_slots();
};
