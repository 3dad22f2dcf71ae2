#include "tools/ConvertSubtitle2TXTWidget.h"

#include "common/QCommonUtils.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "widgets/LabelButton.h"
#include "widgets/MyTableListWidget.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCodec>
#include <QTextEdit>

#include <algorithm>

using MyQtCustom::UiScale;

namespace {

// Which half of UTF-16 code units holds the zero bytes of mostly-Latin text:
// 0 for none, 1 for little-endian, 2 for big-endian.
int guessUtf16(const QByteArray &bytes)
{
    const int length = std::min(bytes.size(), 4000) & ~1;
    if (length < 4)
        return 0;
    int evenZeros = 0;
    int oddZeros = 0;
    for (int i = 0; i < length; i += 2) {
        evenZeros += bytes.at(i) == '\0';
        oddZeros += bytes.at(i + 1) == '\0';
    }
    const int units = length / 2;
    if (oddZeros * 10 >= units * 3 && evenZeros * 10 < units)
        return 1;
    if (evenZeros * 10 >= units * 3 && oddZeros * 10 < units)
        return 2;
    return 0;
}

} // namespace

ConvertSubtitle2TXTWidget::ConvertSubtitle2TXTWidget(QWidget *parent) : ToolsBaseWidget(parent)
{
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
    removelineCheckBox->setGeometry(outputLabel->x(), outputLabel->y(), UiScale::scaled(200),
                                    UiScale::scaled(30));
    removelineCheckBox->setStyleSheet(
        skin->GetQCheckBoxQSS(12, 15, QStringLiteral("QCheckBox"), false));
    removelineCheckBox->setText(tr("Remove line breaks"));
    textEdit->setStyleSheet(skin->GetQTextEditQSS(14, 1, 3, QStringLiteral("QTextEdit")));
    textEdit->verticalScrollBar()->setStyleSheet(
        skin->GetQScrollBarQSS(QStringLiteral("vertical"), 10, QStringLiteral("QScrollBar")));
    textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    helpDropBox->setStyleSheet(QStringLiteral("QWidget{border: 2px dashed ") +
                               skin->GetSkinValue("main", "linecolor") +
                               QStringLiteral("; border-radius: 6px;}"));
    styleHelpLabel(helpTitleLabel, tr("Extract subtitle files as text"), true, 16, "txtcolor");
    styleHelpLabel(helpQuestionLabel, tr("How to quickly extract subtitle file text?"), true, 15,
                   "txtcolor2");
    styleHelpLabel(helpStep1Label,
                   tr("1. Click the \"Add SRT\" button in the upper left corner or drag the srt "
                      "file to here"),
                   false, 14, "txtcolor2");
    styleHelpLabel(helpStep2Label, tr("2. Real time display of text content"), false, 14,
                   "txtcolor2");
    styleHelpLabel(helpStep3Label, QString(), false, 14, "txtcolor2");
    styleHelpLabel(helpNoteLabel,
                   tr("Note: This function removes the timeline information from the subtitle "
                      "file and only retains the subtitle content. This operation does not "
                      "require internet connection."),
                   false, 12, "txtcolor2");
    helpNoteLabel->setWordWrap(true);
    // The page has no items: a loaded file keeps its text in view when the
    // texts are set again (each time the page is shown).
    showListOrHelp(!currentFile.isEmpty());
}

void ConvertSubtitle2TXTWidget::addItemsFromPaths(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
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

QString ConvertSubtitle2TXTWidget::decodeSubtitleBytes(const QByteArray &bytes)
{
    if (QTextCodec *codec = QTextCodec::codecForUtfText(bytes, nullptr)) {
        // A byte-order mark names the encoding; the mark is no text.
        QString text = codec->toUnicode(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    switch (guessUtf16(bytes)) {
    case 1:
        return QTextCodec::codecForName("UTF-16LE")->toUnicode(bytes);
    case 2:
        return QTextCodec::codecForName("UTF-16BE")->toUnicode(bytes);
    default:
        break;
    }
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

QString ConvertSubtitle2TXTWidget::srtToText(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = decodeSubtitleBytes(file.readAll());
    const bool joinWithBlanks = removelineCheckBox->isChecked();

    static const QRegularExpression blockNumber(QStringLiteral("^\\d+$"));
    static const QRegularExpression timeStart(QStringLiteral("^\\d{2}:\\d{2}:\\d{2}$"));
    QString result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || blockNumber.match(line).hasMatch())
            continue;
        if (line.indexOf(QStringLiteral("-->")) > 0 && timeStart.match(line.left(8)).hasMatch())
            continue;
        result += line;
        result += joinWithBlanks ? QLatin1Char(' ') : QLatin1Char('\n');
    }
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
    QGuiApplication::clipboard()->setText(textEdit->toPlainText(), QClipboard::Clipboard);
    convertButton->setText(tr("Copied"));
}

void ConvertSubtitle2TXTWidget::removelineCheckBox_slots()
{
    textEdit->setPlainText(srtToText(currentFile));
}
