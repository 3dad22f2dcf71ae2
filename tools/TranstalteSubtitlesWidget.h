#pragma once

#include "tools/LanguageToolsWidget.h"

// The translation page: SRT files in, each translated by the helper
// program into the chosen language.
class TranstalteSubtitlesWidget : public LanguageToolsWidget
{
    Q_OBJECT

public:
    explicit TranstalteSubtitlesWidget(QWidget *parent = nullptr);

    void retranslateUi() override;

public slots:
    void addfileButton_slots() override;

protected:
    QString &languageTarget() override;
    VoiceData *newItem() override;
    VoiceItemWidget *newRow(QWidget *parent) override;
};
