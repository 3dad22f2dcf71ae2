#pragma once

#include "tools/ToolsBaseWidget.h"

class QComboBox;
class QLabel;

// A batch page with a target-language choice at the top right of its list
// area, shown while the list is: choosing a language sets the one the
// page's jobs produce and makes every item new again.
class LanguageToolsWidget : public ToolsBaseWidget
{
    Q_OBJECT

public:
    explicit LanguageToolsWidget(QWidget *parent = nullptr);

    void showListOrHelp(bool hasItems) override;

    QLabel *languageLabel = nullptr;
    QComboBox *languageComboBox = nullptr;

public slots:
    void translateLangComboBox_slots();

protected:
    // The setting the choice writes and the page's jobs read.
    virtual QString &languageTarget() = 0;
    // Fills the choice with the target languages, after an entry named
    // `noLanguage` without a code when it is given, and chooses the first.
    void fillLanguageChoice(const QString &noLanguage);
};
