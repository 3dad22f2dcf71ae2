#pragma once

#include "tools/ToolsBaseWidget.h"

class QComboBox;
class QLabel;

// The speech-to-text page: a batch page with a target-language choice.
// Each item turns a video's or audio's sound into an SRT file beside it
// (or in the chosen output folder), translated when a language is chosen.
class GenVideoSubtitlesWidget : public ToolsBaseWidget
{
    Q_OBJECT

public:
    explicit GenVideoSubtitlesWidget(QWidget *parent = nullptr);

    void retranslateUi() override;
    void createItemWidget() override;
    void addItemData(VoiceData *record) override;
    void showListOrHelp(bool hasItems) override;

    QLabel *languageLabel = nullptr;
    QComboBox *languageComboBox = nullptr;

public slots:
    void translateLangComboBox_slots();

protected:
    // Places, styles and fills the language label and combo box: "Auto"
    // (no translation) first, then the languages.
    virtual void setUpLanguageChoice();
    // Texts of the help lines, in the page's own context.
    virtual void setHelpTexts();
    virtual VoiceData *newItem();
    virtual VoiceItemWidget *newRow(QWidget *parent);
    virtual QString &languageTarget();
};
