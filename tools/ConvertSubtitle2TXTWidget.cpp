/*
 * Turns the text of one SRT file into plain text in an editable box that replaces the base page's
 * item list, and the Copy button puts it on the clipboard. Adding files keeps only the first path,
 * stores it as currentFile and fills the box from srtToText. Toggling the line-break box re-reads
 * that file, which replaces any edits made in the box. Any text change turns the button label back
 * from "Copied" to "Copy".
 */
#include "tools/ConvertSubtitle2TXTWidget.h"

#include "common/QCommonUtils.h"
#include "common/SrtFormat.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "widgets/LabelButton.h"
#include "widgets/MyTableListWidget.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>

using MyQtCustom::UiScale;

ConvertSubtitle2TXTWidget::ConvertSubtitle2TXTWidget(QWidget *parent) : ToolsBaseWidget(parent)
{
    // This page has no side panel; the box and the check box live in the base widget's listArea
    // and bottomBar.
    showSidePanel = false;
    currentFile.clear();
    textEdit = new QTextEdit(listArea);
    textEdit->setAcceptRichText(false);
    textEdit->hide();
    connect(textEdit, SIGNAL(textChanged()), this, SLOT(textEdit_changetexted_slots()));
    removelineCheckBox = new QCheckBox(bottomBar);
    removelineCheckBox->setChecked(false);
    connect(removelineCheckBox, SIGNAL(clicked(bool)), this, SLOT(removelineCheckBox_slots()));
}

void ConvertSubtitle2TXTWidget::layoutWidgets()
{
    ToolsBaseWidget::layoutWidgets();
    // Must follow the base layout, which places itemList. The box takes the list's geometry and
    // the list stays hidden.
    itemList->hide();
    textEdit->setGeometry(itemList->geometry());
}

void ConvertSubtitle2TXTWidget::retranslateUi()
{
    ToolsBaseWidget::retranslateUi();
    addfileButton->setText(tr("Add SRT"));
    addfileButton->adjustSize();
    addfileButton->resize(addfileButton->width() + UiScale::scaled(40), UiScale::scaled(30));
    convertButton->setText(tr("Copy"));

    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
    // The check box sits where the output label is; showListOrHelp hides that label and the output
    // buttons once text is shown.
    removelineCheckBox->setGeometry(outputLabel->x(), outputLabel->y(), UiScale::scaled(200),
                                    UiScale::scaled(30));
    removelineCheckBox->setStyleSheet(
        skin->GetQCheckBoxQSS(12, 15, QStringLiteral("QCheckBox"), false));
    removelineCheckBox->setText(tr("Remove line breaks"));
    textEdit->setStyleSheet(skin->GetQTextEditQSS(14, 1, 3, QStringLiteral("QTextEdit")));
    textEdit->verticalScrollBar()->setStyleSheet(
        skin->GetQScrollBarQSS(QStringLiteral("vertical"), 10, QStringLiteral("QScrollBar")));
    textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    setHelp(tr("Extract subtitle files as text"), tr("How to quickly extract subtitle file text?"),
            tr("1. Click the \"Add SRT\" button in the upper left corner or drag the srt "
               "file to here"),
            tr("2. Real time display of text content"), QString(),
            tr("Note: This function removes the timeline information from the subtitle "
               "file and only retains the subtitle content. This operation does not "
               "require internet connection."));
    // The page has no items: a loaded file keeps its text in view when the
    // texts are set again (each time the page is shown).
    showListOrHelp(!currentFile.isEmpty());
}

void ConvertSubtitle2TXTWidget::addItemsFromPaths(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    // Later paths are ignored. currentFile is set even when reading fails, and the page then shows
    // an empty box.
    currentFile = paths.first();
    textEdit->setPlainText(srtToText(currentFile));
    if (!currentFile.isEmpty())
        showListOrHelp(true);
}

void ConvertSubtitle2TXTWidget::showListOrHelp(bool hasItems)
{
    ToolsBaseWidget::showListOrHelp(hasItems);
    if (hasItems) {
        textEdit->show();
        outputLabel->hide();
        outputPathLabel->hide();
        selectOutputButton->hide();
        openOutputButton->hide();
        showConvertButton(true);
    } else {
        textEdit->hide();
    }
}

QString ConvertSubtitle2TXTWidget::srtToText(const QString &path)
{
    SrtDocument document;
    QString error;
    if (path.isEmpty() || !SrtFormat::readFile(path, &document, &error))
        return QString();
    // When checked, each kept line ends with a space instead of a newline, so a cue "Hi\nthere"
    // becomes "Hi there " with a trailing blank.
    const bool joinWithBlanks = removelineCheckBox->isChecked();

    // Text outside the cues (a header, the text of a cue whose time line is
    // broken) is shown too, in file order: this page loses no words.
    QString result;
    const auto keep = [&](QStringView line) {
        // A line of digits alone reads as a block number, even in dialogue.
        if (std::all_of(line.begin(), line.end(), [](QChar c) { return c.isDigit(); }))
            return;
        result += line;
        result += joinWithBlanks ? QLatin1Char(' ') : QLatin1Char('\n');
    };
    int stray = 0;
    for (const SrtCue &cue : qAsConst(document.cues)) {
        for (; stray < document.strayLines.size() && document.strayLines.at(stray).line < cue.line;
             ++stray)
            keep(document.strayLines.at(stray).text);
        if (cue.text.isEmpty())
            continue;
        const QVector<QStringRef> lines = cue.text.splitRef(QLatin1Char('\n'));
        for (const QStringRef &line : lines)
            keep(line);
    }
    // Outputs the stray lines after the last cue, or all of them when there are no cues.
    for (; stray < document.strayLines.size(); ++stray)
        keep(document.strayLines.at(stray).text);
    return result;
}

void ConvertSubtitle2TXTWidget::addfileButton_slots()
{
    const QStringList files = askForFiles(QStringLiteral("Subtitle (*.srt)"));
    if (!files.isEmpty())
        addItemsFromPaths(files);
}

void ConvertSubtitle2TXTWidget::textEdit_changetexted_slots()
{
    convertButton->setText(tr("Copy"));
}

void ConvertSubtitle2TXTWidget::convertButton_slots()
{
    // Copies the box as it stands, including the user's edits.
    QGuiApplication::clipboard()->setText(textEdit->toPlainText(), QClipboard::Clipboard);
    convertButton->setText(tr("Copied"));
}

void ConvertSubtitle2TXTWidget::removelineCheckBox_slots()
{
    textEdit->setPlainText(srtToText(currentFile));
}
