/*
 * Draws one row of a batch list for a VoiceData item: an icon, the file name, a line of media
 * facts, a status text, a progress bar and the Preview, Convert, Stop, Open and Delete buttons.
 * Layout gives every child a fixed scaled place. loadSkin and FlushText read the sizes Layout set,
 * so Layout has to run before them. FlushText sizes each button to its text and lines the buttons
 * up from the right edge. updateStatus picks the controls and texts that the item's state calls
 * for and ends in updateProgressText, while the buttons hand the item on through the row's
 * signals.
 */
#include "tools/VoiceItemWidget.h"

#include "common/QCommonUtils.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "tools/VoiceData.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/MyMoveWidget.h"

#include <QDebug>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QProgressBar>

using MyQtCustom::UiScale;

// Read only by stageText: when set, the video encoding stage of a first attempt (retryCount 0)
// reads "Using GPU...", and every retry reads "Converting...".
bool g_UseGPUEncoder = false;

namespace {

// The progress bar fills in chunks of this width (unscaled pixels).
constexpr int kProgressChunk = 10;

} // namespace

namespace {

// The value of `key` in `section` of the current skin, read through the skin helper's single
// instance.
QString skin(const QString &section, const QString &key)
{
    return SkinHelper_QSetting::GetInstance()->GetSkinValue(section, key);
}

// A label style of the scaled font size and the colour text, e.g. size 12 and colour "#fff" give
// "QLabel{font-size:<scaled 12>px;color:#fff;}".
QString labelStyle(int size, const QString &colour)
{
    return QStringLiteral("QLabel{font-size:%1px;color:").arg(UiScale::scaled(size)) + colour +
           QStringLiteral(";}");
}

// A style sheet is parsed and the widget re-polished on every call, even
// with the same text: a row refreshed for a new state sets only what changed.
void setStyleSheetIfChanged(QWidget *widget, const QString &styleSheet)
{
    if (widget->styleSheet() != styleSheet)
        widget->setStyleSheet(styleSheet);
}

} // namespace

// Every widget is a child of the row, and the busy animation is a child of busyLabel, so it hides
// and moves with that label.
VoiceItemWidget::VoiceItemWidget(QWidget *parent) : MyTableItemWidget(parent)
{
    frameWidget = new QWidget(this);
    iconLabel = new QLabel(this);
    nameLabel = new QLabel(this);
    infoLabel = new QLabel(this);
    statusLabel = new QLabel(this);
    progressBar = new QProgressBar(this);
    // Progress runs on a 0 to 10000 scale, the one in which the speech stage marks 3000, 6800 and
    // 9800 lie.
    progressBar->setRange(0, 10000);
    progressBar->setTextVisible(false);
    playButton = new MyQtCustom::BgIconTextButton(this);
    startButton = new MyQtCustom::BgIconTextButton(this);
    stopButton = new MyQtCustom::BgIconTextButton(this);
    openButton = new MyQtCustom::BgIconTextButton(this);
    deleteButton = new MyQtCustom::BgIconTextButton(this);
    busyLabel = new QLabel(this);
    convertingLabel = new QLabel(this);
    busyAnimation = new MyQtCustom::MyMoveWidget(busyLabel);
    // File names, codec names and failure reasons come from outside: never
    // read as markup.
    for (QLabel *label : {nameLabel, infoLabel, statusLabel})
        label->setTextFormat(Qt::PlainText);

    // String-based connections are resolved at run time, so each named slot must stay declared as
    // a slot.
    connect(playButton, SIGNAL(clicked()), this, SLOT(playButton_slots()));
    connect(startButton, SIGNAL(clicked()), this, SLOT(startButton_slots()));
    connect(stopButton, SIGNAL(clicked()), this, SLOT(stopButton_slots()));
    connect(openButton, SIGNAL(clicked()), this, SLOT(openButton_slots()));
    connect(deleteButton, SIGNAL(clicked()), this, SLOT(deleteButton_slots()));
}

// The row's data pointer, taken to be a VoiceData without a check; it is null before data is set,
// which is why every caller tests it.
VoiceData *VoiceItemWidget::item() const
{
    return static_cast<VoiceData *>(m_privateData);
}

void VoiceItemWidget::Layout()
{
    const int W = width();
    const int H = height();
    // The frame starts 4 scaled pixels down, which leaves a gap between stacked rows.
    frameWidget->setGeometry(0, UiScale::scaled(4), W, H - UiScale::scaled(4));
    iconLabel->setGeometry(UiScale::scaled(10), (H - UiScale::scaled(24)) / 2, UiScale::scaled(24),
                           UiScale::scaled(24));
    nameLabel->setGeometry(UiScale::scaled(40), (H - UiScale::scaled(32)) / 2, UiScale::scaled(310),
                           UiScale::scaled(32));
    infoLabel->setGeometry(nameLabel->x() + nameLabel->width() + UiScale::scaled(10),
                           nameLabel->y(), UiScale::scaled(340), UiScale::scaled(32));
    statusLabel->setGeometry(UiScale::scaled(40), H - UiScale::scaled(16), UiScale::scaled(200),
                             UiScale::scaled(10));
    progressBar->setGeometry(UiScale::scaled(40), H - UiScale::scaled(10), W - UiScale::scaled(50),
                             UiScale::scaled(4));
    // All five buttons start out 30 pixels square at the left. FlushText reads that height and
    // moves them to their real places.
    for (MyQtCustom::BgIconTextButton *button :
         {playButton, startButton, stopButton, openButton, deleteButton})
        button->setGeometry(UiScale::scaled(10), (H - UiScale::scaled(30)) / 2, UiScale::scaled(30),
                            UiScale::scaled(30));
    busyLabel->setGeometry(UiScale::scaled(10), (H - UiScale::scaled(20)) / 2, UiScale::scaled(20),
                           UiScale::scaled(20));
    // The animation fills the busy label it lives in.
    busyAnimation->setGeometry(0, 0, busyLabel->width(), busyLabel->height());
}

void VoiceItemWidget::loadSkin()
{
    QPalette palette = iconLabel->palette();
    // The film icon is stretched to the label's current size (set by Layout) and painted as its
    // background through the Window brush and auto-fill.
    palette.setBrush(QPalette::Window, QBrush(QPixmap(":/images/normal/film.png")
                                                  .scaled(iconLabel->size(), Qt::IgnoreAspectRatio,
                                                          Qt::SmoothTransformation)));
    iconLabel->setPalette(palette);
    iconLabel->setAutoFillBackground(true);

    const struct
    {
        MyQtCustom::BgIconTextButton *button;
        const char *name;
    } icons[] = {{deleteButton, "delete"},
                 {startButton, "convert"},
                 {stopButton, "stop"},
                 {playButton, "play"},
                 {openButton, "open"}};
    for (const auto &icon : icons) {
        const QPixmap normal(QStringLiteral(":/images/normal/%1.png").arg(icon.name));
        const QPixmap light(QStringLiteral(":/images/light/%1.png").arg(icon.name));
        // Only the second of the four images (the light one) differs from the normal image.
        icon.button->setIconPixmap(normal, light, normal, normal);
        // Centres a 26-pixel icon in the button's height, e.g. 2 pixels above and below in a
        // 30-pixel button.
        icon.button->setIconGeometry(0, (icon.button->height() - UiScale::scaled(26)) / 2,
                                     UiScale::scaled(26), UiScale::scaled(26));
    }

    statusLabel->setStyleSheet(labelStyle(11, skin("main", "txtcolor2")));
    statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The bar's chunk width here is the same kProgressChunk that updateProgressText counts chunks
    // by.
    progressBar->setStyleSheet(SkinHelper_QSetting::GetInstance()->GetQProgressBarQSS(
        QStringLiteral("right"), 2, kProgressChunk, 0.0f, QStringLiteral("QProgressBar")));
}

void VoiceItemWidget::FlushText()
{
    const QString styleA = labelStyle(12, skin("main", "txtcolor"));
    const QString styleB = labelStyle(12, skin("Button2", "txtcolor_light"));
    nameLabel->setStyleSheet(styleA);
    nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    infoLabel->setStyleSheet(labelStyle(11, skin("main", "txtcolor2")));
    infoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    const struct
    {
        MyQtCustom::BgIconTextButton *button;
        QString text;
    } buttons[] = {{playButton, tr("Preview")},
                   {startButton, tr("Convert")},
                   {stopButton, tr("Stop")},
                   {openButton, tr("Open")},
                   {deleteButton, tr("Delete")}};
    for (const auto &entry : buttons) {
        MyQtCustom::BgIconTextButton *button = entry.button;
        button->setTextStyeSheet(styleA, styleB, styleA, styleA, QString());
        button->textLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        button->textLabel()->setText(entry.text);
        // A button is as wide as its height (the square icon) plus its text, e.g. a 30-pixel
        // height and 50 pixels of text make it 80 wide.
        const int textWidth = button->setTextadjustSize();
        const QWidget *icon = button->iconWidget();
        button->setTextGeometry(icon->x() + icon->width(), 0, textWidth, button->height());
        button->setGeometry(button->x(), (height() - button->height()) / 2,
                            button->height() + textWidth, button->height());
    }

    const int y = (height() - UiScale::scaled(30)) / 2;
    // Delete is placed first because the start button's place is taken from it.
    deleteButton->setGeometry(width() - UiScale::scaled(10) - deleteButton->width(), y,
                              deleteButton->width(), UiScale::scaled(30));
    startButton->setGeometry(deleteButton->x() - UiScale::scaled(10) - startButton->width(), y,
                             startButton->width(), UiScale::scaled(30));
    // Stop and Open share Start's place: updateStatus shows at most one of the three in any state.
    stopButton->setGeometry(startButton->x(), y, stopButton->width(), UiScale::scaled(30));
    openButton->setGeometry(startButton->x(), y, openButton->width(), UiScale::scaled(30));
    playButton->setGeometry(startButton->x() - UiScale::scaled(10) - playButton->width(), y,
                            playButton->width(), UiScale::scaled(30));

    convertingLabel->setText(tr("Converting"));
    convertingLabel->setStyleSheet(labelStyle(11, skin("main", "txtcolor2")));
    convertingLabel->adjustSize();
    const int convertingWidth = convertingLabel->width() + UiScale::scaled(5);
    // "Converting" and the busy spinner sit at the right edge, where Delete is. Delete is hidden
    // while they show (the running state).
    convertingLabel->setGeometry(width() - UiScale::scaled(10) - convertingWidth,
                                 (height() - UiScale::scaled(28)) / 2, convertingWidth,
                                 UiScale::scaled(28));
    convertingLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    busyLabel->move(convertingLabel->x() - UiScale::scaled(5) - busyLabel->width(), busyLabel->y());
}

// Fits the start button to a new text and keeps it 10 pixels left of Delete. Play, Stop and Open
// keep the places FlushText gave them.
void VoiceItemWidget::renameStartButton(const QString &text)
{
    startButton->textLabel()->setText(text);
    const int textWidth = startButton->setTextadjustSize();
    const QWidget *icon = startButton->iconWidget();
    startButton->setTextGeometry(icon->x() + icon->width(), 0, textWidth, startButton->height());
    const int buttonWidth = startButton->height() + textWidth;
    startButton->setGeometry(deleteButton->x() - buttonWidth - UiScale::scaled(10),
                             (height() - startButton->height()) / 2, buttonWidth,
                             startButton->height());
}

// Joins only the facts that are known, skipping zero or empty fields. E.g. "<time> | <size> | aac
// | stereo | 44100". Any count of channels above one reads "stereo", and a file with nothing known
// gives "".
QString VoiceItemWidget::mediaInfoText(const VoiceData *item)
{
    QStringList parts;
    if (item->duration > 0)
        parts << MyQtCustom::QCommonUtils::TimetoString(item->duration);
    if (item->fileSize > 0)
        parts << MyQtCustom::QCommonUtils::GetFileSizeString(item->fileSize);
    if (!item->audioCodec.isEmpty())
        parts << item->audioCodec;
    if (item->channels == 1)
        parts << tr("mono");
    else if (item->channels > 1)
        parts << tr("stereo");
    if (item->sampleRate > 0)
        parts << QString::number(item->sampleRate);
    return parts.join(QStringLiteral(" | "));
}

// simplified() folds newlines and runs of spaces into single spaces, e.g. "error\n  opening"
// becomes "Failed: error opening".
QString VoiceItemWidget::failureText(const QString &reason)
{
    // One line of plain text, whatever the program printed.
    return tr("Failed: %1").arg(reason.simplified());
}

// Fits `text` into `width` pixels, keeping the part after the last ": " whole where it can. E.g.
// for a width of 300 and a reason 120 wide, 180 ≥ 100 are left, so the head is elided in the
// middle to 180 pixels. With a reason 250 wide, only 50 are left, so the whole text is cut at the
// right.
QString VoiceItemWidget::failureLine(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const int split = text.lastIndexOf(QStringLiteral(": "));
    if (split > 0) {
        const QString reason = text.mid(split);
        const int left = width - metrics.horizontalAdvance(reason);
        // The reason keeps its place only while what it is about still shows.
        if (left >= width / 3)
            return metrics.elidedText(text.left(split), Qt::ElideMiddle, left) + reason;
    }
    // Also the case when no ": " is found, or it starts the text.
    return metrics.elidedText(text, Qt::ElideRight, width);
}

// The label shows the fitted line, and its tooltip holds the whole text.
void VoiceItemWidget::showFailure(const QString &reason)
{
    const QString text = failureText(reason);
    statusLabel->setText(failureLine(text, statusLabel->fontMetrics(), statusLabel->width()));
    statusLabel->setToolTip(text);
}

// Reads the stage's number directly: 0 to 4 match VoiceData's stages, 5 reads like 4, and any
// other value shows nothing.
QString VoiceItemWidget::stageText(const VoiceData *item)
{
    switch (item->stage) {
    case 0:
        return tr("Analyzing audio");
    case 1:
        return tr("Generating SRT");
    case 2:
        return tr("Translating SRT");
    case 3:
        return g_UseGPUEncoder && item->retryCount == 0 ? tr("Using GPU...") : tr("Converting...");
    case 4:
    case 5:
        return tr("Extracting...");
    default:
        return QString();
    }
}

void VoiceItemWidget::updateStatus()
{
    VoiceData *data = item();
    if (!data)
        return;
    const int W = width();
    const int H = height();
    // The name is elided in the middle, so both its start and its extension stay visible.
    nameLabel->setText(nameLabel->fontMetrics().elidedText(
        data->fileName, Qt::ElideMiddle, nameLabel->width() - UiScale::scaled(20)));
    const bool selected = data->selected;
    // Only the frame's colours change with selection, and the sheet is set only when that changes.
    setStyleSheetIfChanged(frameWidget,
                           QStringLiteral("QWidget{border: 1px solid ") +
                               skin("Item", selected ? "linecolorselect" : "linecolor") +
                               QStringLiteral(";border-radius: 5px; background-color:") +
                               skin("Item", selected ? "selectbgcolor" : "bgcolor") +
                               QStringLiteral(";}"));
    infoLabel->setText(mediaInfoText(data));
    if (!data->showMediaInfo) {
        infoLabel->hide();
        // Puts the name back at the place Layout gives it.
        nameLabel->setGeometry(UiScale::scaled(40), (H - UiScale::scaled(32)) / 2,
                               UiScale::scaled(310), UiScale::scaled(32));
    } else {
        infoLabel->show();
    }
    // Play shows only for previewable items in the new or failed state: every other state below
    // hides it again.
    playButton->setVisible(data->canPreview);

    // Everything state-dependent is hidden first, so each case below shows only its own controls.
    // Delete stays, except while running.
    busyLabel->hide();
    convertingLabel->hide();
    busyAnimation->stop();
    stopButton->hide();
    startButton->hide();
    openButton->hide();
    progressBar->hide();
    deleteButton->show();

    // Brings the status label back to the row's foot, since the running and failed cases move or
    // widen it.
    statusLabel->setGeometry(UiScale::scaled(40), H - UiScale::scaled(16), UiScale::scaled(200),
                             UiScale::scaled(10));
    // Failed and stopped rows read red, all others green.
    const bool failedOrStopped =
        data->state == VoiceData::StateFailed || data->state == VoiceData::StateStopped;
    setStyleSheetIfChanged(
        statusLabel, QStringLiteral("QLabel{font-size:%1px;color:%2;}")
                         .arg(UiScale::scaled(11))
                         .arg(failedOrStopped ? QStringLiteral("red") : QStringLiteral("green")));
    statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Only showFailure sets a tooltip, so a row that no longer fails loses it here.
    statusLabel->setToolTip(QString());
    statusLabel->show();

    switch (data->state) {
    case VoiceData::StateWaiting:
        statusLabel->setText(tr("Waiting"));
        if (data->canPreview)
            playButton->hide();
        break;
    // The stage text moves to the band between the name and the Stop button, right-aligned, and
    // updateProgressText fills it in. A narrow row gives a width of 0, not a negative one.
    case VoiceData::StateRunning: {
        progressBar->show();
        deleteButton->hide();
        if (data->canPreview)
            playButton->hide();
        stopButton->show();
        busyLabel->show();
        convertingLabel->show();
        busyAnimation->start();
        statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int left = nameLabel->x() + nameLabel->width() + UiScale::scaled(20);
        const int right = stopButton->x() - UiScale::scaled(20);
        statusLabel->setGeometry(left, (H - UiScale::scaled(32)) / 2, std::max(0, right - left),
                                 UiScale::scaled(32));
        break;
    }
    case VoiceData::StateDone:
        statusLabel->setText(tr("Success"));
        openButton->show();
        if (data->canPreview)
            playButton->hide();
        break;
    // Without a known reason the row reads just "Failed".
    case VoiceData::StateFailed: {
        startButton->show();
        if (data->failReason.isEmpty()) {
            statusLabel->setText(tr("Failed"));
            break;
        }
        // The reason runs along the row's foot.
        statusLabel->resize(std::max(0, W - statusLabel->x() - UiScale::scaled(10)),
                            statusLabel->height());
        showFailure(data->failReason);
        break;
    }
    case VoiceData::StateStopped:
        statusLabel->setText(tr("Stopped"));
        startButton->show();
        if (data->canPreview)
            playButton->hide();
        break;
    // StateNew and any other value: only Convert, with no status text.
    default:
        startButton->show();
        statusLabel->hide();
        break;
    }
    updateProgressText();
}

// Only a running row shows progress. chunkOf counts whole drawn chunks in 64-bit arithmetic. E.g.
// a bar 500 wide, a maximum of 10000 and 10-pixel chunks give 5000 → 25, 5150 → 25 and 5200 → 26.
void VoiceItemWidget::updateProgressText()
{
    VoiceData *data = item();
    if (!data || data->state != VoiceData::StateRunning)
        return;
    const auto chunkOf = [this](int value) {
        return qint64(value) * progressBar->width() /
               (qint64(progressBar->maximum()) * UiScale::scaled(kProgressChunk));
    };
    if (chunkOf(progressBar->value()) != chunkOf(data->progress)) {
        // A bar that shows another chunk repaints itself (and the row behind
        // it) at once; with updates held it only asks for a later paint,
        // which the event loop merges with the rest of the window's.
        progressBar->setUpdatesEnabled(false);
        progressBar->setValue(data->progress);
        progressBar->setUpdatesEnabled(true);
    } else {
        // The same chunk: nothing on the screen changes, and nothing is painted.
        progressBar->setValue(data->progress);
    }
    // The status text follows the stage on every progress update.
    statusLabel->setText(stageText(data));
}

void VoiceItemWidget::mouseReleaseEvent(QMouseEvent *event)
{
    MyTableItemWidget::mouseReleaseEvent(event);
    // Emits even when the row has no item (a null pointer).
    emit clickeditem(item());
}

void VoiceItemWidget::playButton_slots()
{
    if (VoiceData *data = item())
        emit playitem(data);
}

void VoiceItemWidget::startButton_slots()
{
    if (VoiceData *data = item())
        emit convertitem(data);
}

void VoiceItemWidget::stopButton_slots()
{
    if (VoiceData *data = item()) {
        // Stops the item directly, then redraws the row at once rather than waiting for the item's
        // signals.
        data->stopConvert();
        updateStatus();
    }
}

void VoiceItemWidget::openButton_slots()
{
    VoiceData *data = item();
    if (!data)
        return;
    // The path is logged before the empty check, so an empty one is logged too.
    qDebug("%s", qUtf8Printable(data->outputPath));
    if (data->outputPath.isEmpty())
        return;
    // Opens the folder that holds the output, not the output file itself.
    MyQtCustom::QCommonUtils::QDesktopServices_OpenFolder(
        QFileInfo(data->outputPath).absolutePath());
}

void VoiceItemWidget::deleteButton_slots()
{
    if (VoiceData *data = item()) {
        // The row hides itself before the signal, so it is already gone when the receiver handles
        // the deletion.
        hide();
        emit deleteitem(data);
    }
}
