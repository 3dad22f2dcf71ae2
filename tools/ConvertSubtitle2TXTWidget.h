#pragma once

#include "tools/ToolsBaseWidget.h"

class QCheckBox;
class QTextEdit;

// The SRT-to-text page: shows the spoken lines of one SRT file without its
// numbers and timing lines, editable, and copies them to the clipboard.
class ConvertSubtitle2TXTWidget : public ToolsBaseWidget
{
    Q_OBJECT

public:
    explicit ConvertSubtitle2TXTWidget(QWidget *parent = nullptr);

    void layoutWidgets() override;
    void retranslateUi() override;
    void addItemsFromPaths(const QStringList &paths) override;
    void showListOrHelp(bool hasItems) override;

    // The text lines of an SRT file, each followed by a line break (or a
    // blank while "Remove line breaks" is checked); "" when unreadable.
    QString srtToText(const QString &path);

    QTextEdit *textEdit = nullptr;
    QString currentFile;
    QCheckBox *removelineCheckBox = nullptr;

public slots:
    void addfileButton_slots() override;
    void textEdit_changetexted_slots();
    void convertButton_slots() override;
    void removelineCheckBox_slots();
};
