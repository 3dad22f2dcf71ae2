/*
 * Common base of the batch tool pages. It builds the list, side panel, bottom bar and help area,
 * lays them out, styles them from the skin and leaves the concrete item and row types to
 * subclasses through newItem and newRow. Added files wait in pendingFiles and go one at a time
 * through the media probe thread, and each probe result is copied into a fresh item that joins the
 * list. Convert, per-row requests and finish reports all lead into startWaitingItems, which starts
 * waiting items in list order up to g_MaxParallelTasks at once. The output choice, either beside
 * the source or in one folder, is shared by every live page through static members and settings.
 */
#include "tools/ToolsBaseWidget.h"

#include "common/QCommonUtils.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "tools/GetMediaInfoThread.h"
#include "tools/VoiceData.h"
#include "tools/VoiceItemWidget.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/LabelButton.h"
#include "widgets/MyQMessageBox.h"
#include "widgets/MyTableListWidget.h"

#include <QAction>
#include <QColor>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <cerrno>
#include <cstring>

using MyQtCustom::UiScale;

// This caps how many items runningItemCount may report before startWaitingItems stops starting
// more. With 2, a third waiting item starts only after one of the first two finishes.
int g_MaxParallelTasks = 2;
// Shared by all pages. The folder matters only while s_outputType is 1, and type 0 puts each
// output beside its source file.
QString ToolsBaseWidget::s_outFolder;
int ToolsBaseWidget::s_outputType = 0;

namespace {

// Looks up one skin value by section and key. Every style sheet in this file is built from these
// lookups.
QString skin(const QString &section, const QString &key)
{
    return SkinHelper_QSetting::GetInstance()->GetSkinValue(section, key);
}

// Resizes the label to its size hint and returns that width, so callers can size controls to their
// translated text. The label keeps this size until the caller sets its geometry.
int fittedWidth(QLabel *label)
{
    label->adjustSize();
    return label->width();
}

// The number of rows createItemWidget builds in one go, when the first record reaches addItemData.
constexpr int kRowPoolSize = 30;

// Every batch page alive, so that each one shows the shared output choice.
QList<ToolsBaseWidget *> &livePages()
{
    // Pages add themselves in the constructor and remove themselves in the destructor, so
    // setOutputChoice only reaches pages that are still alive.
    static QList<ToolsBaseWidget *> pages;
    return pages;
}

} // namespace

ToolsBaseWidget::ToolsBaseWidget(QWidget *parent) : QWidget(parent)
{
    listArea = new QWidget(this);
    listPanel = new QWidget(listArea);
    backupButton = new MyQtCustom::BgIconTextButton(listArea);
    addfileButton = new MyQtCustom::LabelButton(listArea);
    listFrame = new QWidget(listArea);
    itemList = new MyTableListWidget(listArea);
    // Rows are 80 high, matching the height used in layoutWidgets and connectItemWidget.
    itemList->m_itemHeight = UiScale::scaled(80);
    sidePanel = new QWidget(this);
    sidePanelPanel = new QWidget(sidePanel);
    bottomBar = new QWidget(this);
    bottomPanel = new QWidget(bottomBar);
    outputLabel = new QLabel(bottomBar);
    outputPathLabel = new QLabel(bottomBar);
    // Plain text, so a folder name with markup characters is shown as written.
    outputPathLabel->setTextFormat(Qt::PlainText);
    selectOutputButton = new MyQtCustom::LabelButton(bottomBar);
    openOutputButton = new MyQtCustom::LabelButton(bottomBar);
    convertButton = new MyQtCustom::LabelButton(bottomBar);
    abortButton = new MyQtCustom::LabelButton(bottomBar);
    // Abort and the bottom bar start hidden; showConvertButton and showListOrHelp decide later
    // what shows.
    abortButton->hide();
    bottomBar->hide();

    outputMenu = new QMenu(this);
    thesameAction = new QAction(this);
    changeoutputAction = new QAction(this);
    outputMenu->addAction(thesameAction);
    outputMenu->addAction(changeoutputAction);
    // The two menu entries match the two output types. Source sets type 0, while Select asks for a
    // folder and sets type 1.
    connect(thesameAction, SIGNAL(triggered(bool)), this, SLOT(thesameAction_slots()));
    connect(changeoutputAction, SIGNAL(triggered(bool)), this, SLOT(changeoutputAction_slots()));

    helpWidget = new QWidget(this);
    helpDropBox = new QWidget(helpWidget);
    helpTitleLabel = new QLabel(helpWidget);
    helpQuestionLabel = new QLabel(helpWidget);
    helpStep1Label = new QLabel(helpWidget);
    helpStep2Label = new QLabel(helpWidget);
    helpStep3Label = new QLabel(helpWidget);
    helpNoteLabel = new QLabel(helpWidget);

    connect(backupButton, SIGNAL(clicked()), this, SLOT(backupButton_slots()));
    connect(addfileButton, SIGNAL(clicked()), this, SLOT(addfileButton_slots()));
    connect(selectOutputButton, SIGNAL(clicked()), this, SLOT(selectOutputButton_slots()));
    connect(openOutputButton, SIGNAL(clicked()), this, SLOT(openOutputButton_slots()));
    connect(convertButton, SIGNAL(clicked()), this, SLOT(convertButton_slots()));
    connect(abortButton, SIGNAL(clicked()), this, SLOT(abortButton_slots()));

    // Created without a parent, so the destructor waits for it and deletes it itself.
    mediaInfoThread = new GetMediaInfoThread();
    // Each finished probe hands its result to getVideoInfoThread_Finished, which also starts the
    // next queued file.
    connect(mediaInfoThread, SIGNAL(finished()), this, SLOT(getVideoInfoThread_Finished()));

    currentItem = nullptr;
    // currentItem is the item shown as selected, or null. showSidePanel decides whether
    // layoutWidgets keeps room for the side panel.
    showSidePanel = true;
    // The stored choice is the one the user made last, here or on another
    // page, in this run or an earlier one.
    s_outFolder = MyQtCustom::QCommonUtils::GetDefaultPath(QStringLiteral("OutFolder"));
    const QSettings settings(QStringLiteral("Velmorin"), QStringLiteral("Halcrest"));
    // Defaults to type 0, output beside the source, when nothing was stored. setOutputChoice
    // writes the same key as a number string.
    s_outputType = settings.value(QStringLiteral("OutputType"), QStringLiteral("0")).toInt();
    // The page registers before the refresh loop, so its own labels are filled as well.
    livePages().append(this);
    for (ToolsBaseWidget *page : livePages())
        page->showOutputChoice();
}

ToolsBaseWidget::~ToolsBaseWidget()
{
    // The page leaves the shared list first, so a later setOutputChoice from another page never
    // reaches this half-destroyed one.
    livePages().removeAll(this);
    // The jobs end with their page (and so with the program): each item
    // kills its programs and removes its work files as it goes.
    const QList<VoiceData *> list = items();
    itemList->clear();
    for (VoiceData *item : list) {
        // Disconnected first, so nothing an item emits while it is being deleted reaches this
        // page's slots.
        item->disconnect(this);
        delete item;
    }
    // A probe still running would outlive its page; let it end first.
    mediaInfoThread->disconnect(this);
    // The disconnect keeps finished from calling getVideoInfoThread_Finished during destruction,
    // and wait blocks until the probe's run returns.
    mediaInfoThread->wait();
    // A result the probe made but the page never collected is still held by the thread, so it is
    // freed here.
    delete mediaInfoThread->mediaInfo;
    delete mediaInfoThread;
}

QList<VoiceData *> ToolsBaseWidget::items() const
{
    QList<VoiceData *> result;
    // The list stores untyped pointers. Each one was handed in as a VoiceData by appendToolItem,
    // so the cast restores its type.
    for (void *entry : itemList->m_privateDatas)
        result.append(static_cast<VoiceData *>(entry));
    return result;
}

// ---- Layout, skin and texts --------------------------------------------------

void ToolsBaseWidget::layoutWidgets()
{
    // The bottom bar is 62 high along the bottom, the side panel 320 wide on the right, and the
    // list area fills the rest above the bar with a 12 gap. At scale 1 on a 1000 by 700 page, the
    // bar is at y 638, the side panel at x 680 with height 626, and the list area is 668 by 626.
    const int W = width();
    const int H = height();
    bottomBar->setGeometry(0, H - UiScale::scaled(62), W, UiScale::scaled(62));
    bottomPanel->setGeometry(0, 0, bottomBar->width(), bottomBar->height());
    sidePanel->setGeometry(W - UiScale::scaled(320), 0, UiScale::scaled(320),
                           bottomBar->y() - UiScale::scaled(12));
    sidePanelPanel->setGeometry(0, 0, sidePanel->width(), sidePanel->height());
    if (showSidePanel) {
        listArea->setGeometry(0, 0, sidePanel->x() - UiScale::scaled(12),
                              bottomBar->y() - UiScale::scaled(12));
    } else {
        // Without the side panel, the list area takes the full width.
        listArea->setGeometry(0, 0, W, bottomBar->y() - UiScale::scaled(12));
        sidePanel->hide();
    }
    const int Wl = listArea->width();
    const int Hl = listArea->height();
    listPanel->setGeometry(0, 0, Wl, Hl);
    // The frame draws a 1-pixel border, and the list sits one pixel inside it on every side (11
    // against 12, 53 against 54, and ending 1 against 2 before the edges), so the border stays
    // visible.
    listFrame->setGeometry(UiScale::scaled(11), UiScale::scaled(53), Wl - UiScale::scaled(22),
                           Hl - UiScale::scaled(54));
    itemList->setGeometry(UiScale::scaled(12), UiScale::scaled(54), Wl - UiScale::scaled(24),
                          Hl - UiScale::scaled(56));
    // The list is laid out first; rows then keep the y it gave them and only take their x, width
    // and height from the new list width.
    itemList->Layout();
    for (MyTableItemWidget *row : itemList->m_itemWidgets) {
        row->setGeometry(UiScale::scaled(12), row->y(), itemList->width() - UiScale::scaled(24),
                         UiScale::scaled(80));
        row->Layout();
    }

    // The help area covers the list region from 72 down, below the add button, with the same 12
    // side margins. It shows only while the list is empty.
    helpWidget->setGeometry(listArea->x() + UiScale::scaled(12),
                            listArea->y() + UiScale::scaled(72), Wl - UiScale::scaled(24),
                            Hl - UiScale::scaled(84));
    const int Wh = helpWidget->width();
    // The title, drop box and note are inset 150 on each side. The three step lines are inset a
    // further 50 and stacked 30 apart under the question, and the note sits 10 below the drop box.
    helpTitleLabel->setGeometry(UiScale::scaled(150), UiScale::scaled(100),
                                Wh - UiScale::scaled(300), UiScale::scaled(30));
    helpDropBox->setGeometry(UiScale::scaled(150), helpTitleLabel->y() + UiScale::scaled(40),
                             Wh - UiScale::scaled(300), UiScale::scaled(160));
    helpQuestionLabel->setGeometry(UiScale::scaled(150), helpDropBox->y() + UiScale::scaled(10),
                                   Wh - UiScale::scaled(300), UiScale::scaled(30));
    const int question = helpQuestionLabel->y();
    helpStep1Label->setGeometry(UiScale::scaled(200), question + UiScale::scaled(30),
                                Wh - UiScale::scaled(400), UiScale::scaled(30));
    helpStep2Label->setGeometry(UiScale::scaled(200), question + UiScale::scaled(60),
                                Wh - UiScale::scaled(400), UiScale::scaled(30));
    helpStep3Label->setGeometry(UiScale::scaled(200), question + UiScale::scaled(90),
                                Wh - UiScale::scaled(400), UiScale::scaled(30));
    helpNoteLabel->setGeometry(UiScale::scaled(150),
                               helpDropBox->y() + helpDropBox->height() + UiScale::scaled(10),
                               Wh - UiScale::scaled(300), UiScale::scaled(40));
}

void ToolsBaseWidget::updateStyleSheet()
{
    // The three panels share one borderless rounded style in the background colour. Only listFrame
    // gets a visible border, in the line colour.
    const QString panel = QStringLiteral("QWidget{border: 0px solid ") +
                          skin("main", "bgbordercolor") +
                          QStringLiteral(";border-radius: 8px; background-color:") +
                          skin("main", "bgcolor") + QStringLiteral(";}");
    bottomPanel->setStyleSheet(panel);
    listPanel->setStyleSheet(panel);
    sidePanelPanel->setStyleSheet(panel);
    listFrame->setStyleSheet(QStringLiteral("QWidget{border: 1px solid ") +
                             skin("main", "linecolor") +
                             QStringLiteral(";border-radius: 8px; background-color:") +
                             skin("main", "bgcolor") + QStringLiteral(";}"));
    itemList->setBackgroundColor(QColor(skin("main", "bgcolor")));
}

void ToolsBaseWidget::retranslateUi()
{
    // Rows get fresh geometry and texts first, so a language or skin change also reaches rows
    // already showing items.
    for (MyTableItemWidget *row : itemList->m_itemWidgets) {
        row->setGeometry(UiScale::scaled(10), row->y(), itemList->width() - UiScale::scaled(20),
                         UiScale::scaled(80));
        row->FlushText();
    }

    // Home: kept built for the pages' API, never shown in this design.
    backupButton->setGeometry(UiScale::scaled(12), UiScale::scaled(12), UiScale::scaled(80),
                              UiScale::scaled(30));
    // Centres the 30-high icon vertically in the button; with both 30 high, the offset is 0.
    backupButton->setIconGeometry(UiScale::scaled(1),
                                  (backupButton->height() - UiScale::scaled(30)) / 2,
                                  UiScale::scaled(30), UiScale::scaled(30));
    backupButton->setIconPixmap(
        QPixmap(":/images/light/home.png"), QPixmap(":/images/normal/home.png"),
        QPixmap(":/images/light/home.png"), QPixmap(":/images/normal/home.png"));
    backupButton->setSkinConfig(QStringLiteral("Button3"), 13, 0, 0, 0, true, true, true, true);
    QLabel *homeText = backupButton->textLabel();
    homeText->setText(tr("Home"));
    homeText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QWidget *icon = backupButton->iconWidget();
    // The text starts at the icon's right edge at its fitted width minus 5, and the button is then
    // resized to end 5 past the text.
    backupButton->setTextGeometry(icon->x() + icon->width(), UiScale::scaled(1),
                                  fittedWidth(homeText) - UiScale::scaled(5),
                                  backupButton->height() - UiScale::scaled(2));
    backupButton->setGeometry(UiScale::scaled(12), UiScale::scaled(12),
                              homeText->x() + homeText->width() + UiScale::scaled(5),
                              UiScale::scaled(30));
    backupButton->hide();

    addfileButton->setSkinConfig(QStringLiteral("Button1"), 14, 0, 15, 1, true, true, true, true);
    addfileButton->setText(tr("Add Videos"));
    addfileButton->setAlignment(Qt::AlignCenter);
    // The width follows the translated text plus 40 of padding, so a longer translation widens the
    // button.
    addfileButton->setGeometry(UiScale::scaled(12), UiScale::scaled(12),
                               fittedWidth(addfileButton) + UiScale::scaled(40),
                               UiScale::scaled(30));

    itemList->FlushText();

    for (MyQtCustom::LabelButton *button : {convertButton, abortButton})
        button->setSkinConfig(QStringLiteral("Button1"), 14, 0, 15, 1, true, true, true, true);
    convertButton->setText(tr("Convert"));
    abortButton->setText(tr("Abort"));
    convertButton->setAlignment(Qt::AlignCenter);
    abortButton->setAlignment(Qt::AlignCenter);
    // Convert and Abort share one place, so both take the wider fitted text plus 40, with a
    // minimum of 120. Fitted widths of 60 and 70 give 110, which is raised to 120.
    const int buttonWidth = std::max(
        std::max(fittedWidth(convertButton), fittedWidth(abortButton)) + UiScale::scaled(40),
        UiScale::scaled(120));
    // Both are right-aligned 12 from the bar's edge and centred vertically; showConvertButton
    // shows only one at a time.
    for (MyQtCustom::LabelButton *button : {convertButton, abortButton})
        button->setGeometry(bottomBar->width() - buttonWidth - UiScale::scaled(12),
                            (bottomBar->height() - UiScale::scaled(30)) / 2, buttonWidth,
                            UiScale::scaled(30));

    // styleA and styleB differ only in text colour: txtcolor for styleA, txtcolor2 for styleB. The
    // Open and Change buttons get styleB as their second look and styleA for the others.
    const QString styleA =
        QStringLiteral("QLabel{font-size:%1px;border: 1px solid ").arg(UiScale::scaled(12)) +
        skin("main", "linecolor") + QStringLiteral(";color:") + skin("main", "txtcolor") +
        QStringLiteral(";}");
    const QString styleB =
        QStringLiteral("QLabel{font-size:%1px;border: 1px solid ").arg(UiScale::scaled(12)) +
        skin("main", "linecolor") + QStringLiteral(";color:") + skin("main", "txtcolor2") +
        QStringLiteral(";}");

    // The label has no right border, so it and the path label beside it read as one bordered
    // field.
    outputLabel->setStyleSheet(
        QStringLiteral("QLabel{font-size:%1px;border: 1px solid ").arg(UiScale::scaled(12)) +
        skin("main", "linecolor") + QStringLiteral(";border-right:none; color:") +
        skin("main", "txtcolor") + QStringLiteral(";}"));
    outputLabel->setText(tr("Output Folder: "));
    outputLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    outputLabel->setMaximumHeight(bottomBar->height());
    outputLabel->setGeometry(UiScale::scaled(12), (bottomBar->height() - UiScale::scaled(30)) / 2,
                             fittedWidth(outputLabel) + UiScale::scaled(10), UiScale::scaled(30));

    outputPathLabel->setStyleSheet(
        QStringLiteral("QLabel{font-size:%1px;border: 1px solid ").arg(UiScale::scaled(12)) +
        skin("main", "linecolor") + QStringLiteral(";color:") + skin("main", "txtcolor1") +
        QStringLiteral(";}"));

    openOutputButton->setBgStyeSheet(styleA, styleB, styleA, styleA, QString());
    openOutputButton->setText(tr("Open"));
    openOutputButton->setAlignment(Qt::AlignCenter);
    const int openWidth = fittedWidth(openOutputButton) + UiScale::scaled(10);
    // This relies on layoutWidgets having already placed the side panel. With the panel, Open ends
    // 12 left of it; without it, Open ends 72 left of Convert, placed just above.
    const int openX = showSidePanel ? sidePanel->x() - UiScale::scaled(12) - openWidth
                                    : convertButton->x() - UiScale::scaled(72) - openWidth;
    openOutputButton->setGeometry(openX, outputLabel->y(), openWidth, UiScale::scaled(30));

    selectOutputButton->setBgStyeSheet(styleA, styleB, styleA, styleA, QString());
    selectOutputButton->setText(tr("Change"));
    selectOutputButton->setAlignment(Qt::AlignCenter);
    const int changeWidth = fittedWidth(selectOutputButton) + UiScale::scaled(20);
    // Change sits directly left of Open. Open keeps its place while hidden, so Change does not
    // move when the output type changes.
    selectOutputButton->setGeometry(openOutputButton->x() - changeWidth, outputLabel->y(),
                                    changeWidth, UiScale::scaled(30));

    // The path label fills the gap from the end of the Output Folder label to the start of Change.
    outputPathLabel->move(outputLabel->x() + outputLabel->width(), outputLabel->y());
    outputPathLabel->resize(selectOutputButton->x() - outputPathLabel->x(), UiScale::scaled(30));

    outputMenu->setStyleSheet(
        QStringLiteral("QMenu{border-left:1px solid ") + skin("main", "linecolor") +
        QStringLiteral("; background-color:") + skin("main", "bgcolor") +
        QStringLiteral(";}QMenu::item{min-width:%1px;height:%2px;background-color:")
            .arg(UiScale::scaled(100))
            .arg(UiScale::scaled(35)) +
        skin("main", "bgcolor") +
        QStringLiteral(";color:#ffffff;font-size: %1px;padding-left: %2px;padding-right: 0px;}")
            .arg(UiScale::scaled(13))
            .arg(UiScale::scaled(6)) +
        QStringLiteral("QMenu::item:selected{border-color:") + skin("main", "linecolor") +
        QStringLiteral(";color:#ffffff;background:") + skin("main", "topbgcolor") +
        QStringLiteral(";}QMenu::separator{height: 1px;background-color:#00a1e9;"
                       "margin-left: 5px;margin-right: 5px;}"));
    // The menu is as wide as Change. selectOutputButton_slots sets this again at popup time, in
    // case the button's width changed since.
    outputMenu->setFixedWidth(selectOutputButton->width());
    thesameAction->setText(tr("Source"));
    changeoutputAction->setText(tr("Select"));

    // Refreshes the path text and Open's visibility, then shows either help or the list depending
    // on whether any item exists.
    showOutputChoice();
    showListOrHelp(!itemList->m_privateDatas.isEmpty());
}

void ToolsBaseWidget::showOutputChoice()
{
    // Type 0 has no single folder to open, so Open is hidden; any other type shows the stored
    // folder.
    if (s_outputType == 0) {
        outputPathLabel->setText(tr("Same directory as the source file"));
        openOutputButton->hide();
    } else {
        outputPathLabel->setText(s_outFolder);
        openOutputButton->show();
    }
}

void ToolsBaseWidget::setOutputChoice(int outputType, const QString &folder)
{
    s_outputType = outputType;
    // Only type 1 replaces and remembers the folder. Switching to type 0 leaves the previous
    // folder in s_outFolder.
    if (outputType == 1) {
        s_outFolder = folder;
        MyQtCustom::QCommonUtils::SetUserUsedPath(QStringLiteral("OutFolder"), folder);
    }
    // Stored as a number string, matching the constructor's read with a default of 0.
    QSettings(QStringLiteral("Velmorin"), QStringLiteral("Halcrest"))
        .setValue(QStringLiteral("OutputType"), QString::number(outputType));
    // Every live page refreshes, so a choice made on one page shows on all of them.
    for (ToolsBaseWidget *page : livePages())
        page->showOutputChoice();
}

void ToolsBaseWidget::styleHelpLabel(QLabel *label, const QString &text, bool centred, int size,
                                     const QString &colourKey)
{
    label->setText(text);
    label->setAlignment(centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    // The font size is scaled, and the colour is the skin's main-section value under colourKey.
    label->setStyleSheet(QStringLiteral("QLabel{font-size:%1px;color:").arg(UiScale::scaled(size)) +
                         skin("main", colourKey) + QStringLiteral(";}"));
}

// Subclasses pass their texts here. Only the note wraps; the other lines stay single-line at the
// fixed heights from layoutWidgets.
void ToolsBaseWidget::setHelp(const QString &title, const QString &question, const QString &step1,
                              const QString &step2, const QString &step3, const QString &note)
{
    helpDropBox->setStyleSheet(QStringLiteral("QWidget{border: 2px dashed ") +
                               skin("main", "linecolor") +
                               QStringLiteral("; border-radius: 6px;}"));
    styleHelpLabel(helpTitleLabel, title, true, 16, QStringLiteral("txtcolor"));
    styleHelpLabel(helpQuestionLabel, question, true, 15, QStringLiteral("txtcolor2"));
    styleHelpLabel(helpStep1Label, step1, false, 14, QStringLiteral("txtcolor2"));
    styleHelpLabel(helpStep2Label, step2, false, 14, QStringLiteral("txtcolor2"));
    styleHelpLabel(helpStep3Label, step3, false, 14, QStringLiteral("txtcolor2"));
    styleHelpLabel(helpNoteLabel, note, false, 12, QStringLiteral("txtcolor2"));
    helpNoteLabel->setWordWrap(true);
}

QString ToolsBaseWidget::toolName()
{
    // Empty by default; a page that has a name overrides this.
    return QString();
}

void ToolsBaseWidget::showListOrHelp(bool hasItems)
{
    // Help and the bottom bar never show together: help while the list is empty, the bar once
    // items exist.
    helpWidget->setVisible(!hasItems);
    bottomBar->setVisible(hasItems);
}

void ToolsBaseWidget::showConvertButton(bool convertShown)
{
    convertButton->setVisible(convertShown);
    abortButton->setVisible(!convertShown);
}

// ---- Rows ------------------------------------------------------------------------

void ToolsBaseWidget::createItemWidget()
{
    // The pool is built once per page. After the first record, later calls return at once.
    if (!itemList->m_itemWidgets.isEmpty())
        return;
    for (int i = 0; i < kRowPoolSize; ++i)
        connectItemWidget(newRow(itemList->contentWidget()));
}

VoiceItemWidget *ToolsBaseWidget::newRow(QWidget *parent)
{
    // The default row type; subclass pages return their own.
    return new VoiceItemWidget(parent);
}

VoiceData *ToolsBaseWidget::newItem()
{
    // Null by default, so addItemData adds nothing on a page that does not supply an item type.
    return nullptr;
}

void ToolsBaseWidget::connectItemWidget(VoiceItemWidget *row)
{
    // The row starts 160 above the list's top, out of view, with the list's width less 12 margins
    // on each side.
    row->setGeometry(UiScale::scaled(12), UiScale::scaled(-160),
                     itemList->width() - UiScale::scaled(24), UiScale::scaled(80));
    row->Layout();
    row->loadSkin();
    row->FlushText();
    // Each row signal carries the item it concerns, so one set of page slots serves every row.
    connect(row, SIGNAL(deleteitem(VoiceData *)), this, SLOT(ItemDeleted_slots(VoiceData *)));
    connect(row, SIGNAL(clickeditem(VoiceData *)), this, SLOT(Clickeditem_slots(VoiceData *)));
    connect(row, SIGNAL(convertitem(VoiceData *)), this, SLOT(Convertitem_slots(VoiceData *)));
    connect(row, SIGNAL(playitem(VoiceData *)), this, SLOT(Playitem_slots(VoiceData *)));
    connect(row, SIGNAL(moveup(VoiceData *)), this, SLOT(Convertitem_moveup(VoiceData *)));
    connect(row, SIGNAL(movedown(VoiceData *)), this, SLOT(Convertitem_movedown(VoiceData *)));
    connect(row, SIGNAL(signal_removeAllAction()), this, SLOT(ItemRemoveAllItem_slots()));
    itemList->addMyTableItemWidget(row);
}

void ToolsBaseWidget::refreshItem(VoiceData *item)
{
    // A null item, or one that has no row, changes nothing.
    if (!item)
        return;
    if (MyTableItemWidget *row = itemList->searchMyTableItemWidget(item))
        row->updateStatus();
}

// ---- Adding files ----------------------------------------------------------------

void ToolsBaseWidget::addFiles(const QStringList &paths)
{
    // The path being probed stays first; new paths queue behind it.
    pendingFiles.append(paths);
    // Starts probing the first queued path, unless a probe is already running.
    probeNextFile();
}

void ToolsBaseWidget::probeNextFile()
{
    // The running check keeps the one thread from being started twice; the finished handler calls
    // this again.
    if (pendingFiles.isEmpty() || mediaInfoThread->isRunning())
        return;
    // The first path is read but stays in the queue, and getVideoInfoThread_Finished removes it
    // once its probe ends.
    mediaInfoThread->filePath = pendingFiles.first();
    mediaInfoThread->start(QThread::InheritPriority);
}

void ToolsBaseWidget::getVideoInfoThread_Finished()
{
    // The result is taken from the thread, so the destructor does not delete it as well. A probe
    // that yields no result just skips its file.
    if (VoiceData *record = mediaInfoThread->mediaInfo) {
        mediaInfoThread->mediaInfo = nullptr;
        addItemData(record);
        // appendToolItem has already copied the record into a new item, so the probe's own record
        // can go.
        record->deleteLater();
    }
    // Drops the path that was just probed; the empty check keeps an empty queue from being popped.
    if (!pendingFiles.isEmpty())
        pendingFiles.removeFirst();
    probeNextFile();
    showListOrHelp(!itemList->m_privateDatas.isEmpty());
}

void ToolsBaseWidget::addItemsFromPaths(const QStringList &paths)
{
    for (const QString &path : paths) {
        // Adds items straight from the file system without probing them. The size comes from disk
        // (0 when the file is missing), no video or audio is marked, and the stack record is only
        // copied.
        VoiceData record;
        const QFileInfo info(path);
        record.fileName = info.fileName();
        record.filePath = info.absoluteFilePath();
        record.fileSize = info.exists() ? info.size() : 0;
        record.hasVideo = 0;
        record.hasAudio = 0;
        addItemData(&record);
    }
    showListOrHelp(!itemList->m_privateDatas.isEmpty());
}

void ToolsBaseWidget::addItemData(VoiceData *record)
{
    // Makes sure the row pool exists before the first item appears.
    createItemWidget();
    if (VoiceData *item = newItem())
        appendToolItem(item, record);
}

void ToolsBaseWidget::appendToolItem(VoiceData *item, VoiceData *record)
{
    // The item is parented to the page, and the two connections carry its finish and progress
    // reports to the scheduler and to its row.
    item->setParent(this);
    connect(item, SIGNAL(convertfinished(VoiceData *)), this,
            SLOT(Convertitem_Finished(VoiceData *)));
    connect(item, SIGNAL(updateProgress(VoiceData *)), this,
            SLOT(Convertitem_updateProgress(VoiceData *)));
    // The item copies the record's fields before it joins the list.
    item->copyFrom(*record);
    itemList->addPrivateData(item);
}

QStringList ToolsBaseWidget::askForFiles(const QString &filter)
{
    const QStringList files = QFileDialog::getOpenFileNames(
        this, tr("Add Files"),
        MyQtCustom::QCommonUtils::GetDefaultPath(QStringLiteral("addVideoPath")), filter);
    // Remembers the folder of the first chosen file for the next dialog: /home/u/a.mp4 gives
    // /home/u/, keeping the separator.
    if (!files.isEmpty()) {
        const QString first = files.first();
        MyQtCustom::QCommonUtils::SetUserUsedPath(
            QStringLiteral("addVideoPath"),
            first.left(first.length() - QFileInfo(first).fileName().length()));
    }
    return files;
}

void ToolsBaseWidget::addfileButton_slots()
{
    const QStringList files = askForFiles(
        QStringLiteral("Media (*.mp4 *.mpeg *.mpg *.asf *.avi *.DV *.flv *.M2TS *.M4V *.mkv "
                       "*.MOD *.mov *.MTS *.RA *.3g2 *.3gp *.rm *.rmvb *.ts *.webm *.mp3)"));
    // A cancelled dialog returns an empty list and adds nothing.
    if (!files.isEmpty())
        addFiles(files);
}

// ---- Scheduling --------------------------------------------------------------------

int ToolsBaseWidget::runningItemCount()
{
    // Each bool counts as 1, so an item counts once if it runs or is still busy, and an item that
    // is still ending keeps its slot.
    int running = 0;
    for (VoiceData *item : items())
        running += item->state == VoiceData::StateRunning || item->isBusy();
    return running;
}

void ToolsBaseWidget::startWaitingItems()
{
    // An item that ends inside its own start reports at once, and that report
    // asks for a pass: it is run after this one instead of inside it, so no
    // pass ever starts items with a stale count.
    if (m_schedulingPass) {
        m_passRequested = true;
        return;
    }
    m_schedulingPass = true;
    // An item started in this call is never started again by it, even if its state still reads
    // waiting after startConvert.
    QSet<VoiceData *> started;
    // With a cap of 2, nothing running and A, B and C waiting, A and B start. C waits until a
    // finish report triggers another pass.
    do {
        m_passRequested = false;
        for (;;) {
            VoiceData *next = nullptr;
            // Takes the first eligible item in list order, so list order is also start order.
            for (VoiceData *item : items()) {
                if (item->state == VoiceData::StateWaiting && !item->isBusy() &&
                    !started.contains(item)) {
                    next = item;
                    break;
                }
            }
            // Stops when nothing is waiting or the cap is reached. The count is taken fresh on
            // each turn, because a start can end at once.
            if (!next || runningItemCount() >= g_MaxParallelTasks)
                break;
            started.insert(next);
            next->startConvert();
            // The row is refreshed only while the item is still in the list.
            if (itemList->m_privateDatas.contains(next))
                refreshItem(next);
        }
    } while (m_passRequested);
    m_schedulingPass = false;
    // Abort shows only while something really runs.
    showConvertButton(runningItemCount() == 0);
}

void ToolsBaseWidget::convertButton_slots()
{
    // Every item is queued whatever its state, then the scheduler starts as many as the cap
    // allows.
    for (VoiceData *item : items()) {
        item->state = VoiceData::StateWaiting;
        refreshItem(item);
    }
    // Abort shows at once, and the scheduler switches back to Convert if nothing ended up running.
    showConvertButton(false);
    startWaitingItems();
}

void ToolsBaseWidget::abortButton_slots()
{
    // Waiting items leave the queue first, so that no stopped item's end
    // report starts one of them.
    const QList<VoiceData *> list = items();
    for (VoiceData *item : list) {
        if (item->state == VoiceData::StateWaiting) {
            item->state = VoiceData::StateNew;
            refreshItem(item);
        }
    }
    // An item that has left the list since the copy was taken is not stopped.
    for (VoiceData *item : list) {
        if (itemList->m_privateDatas.contains(item))
            item->stopConvert();
    }
    // The list is read again here, since stopping may have changed it.
    for (VoiceData *item : items())
        refreshItem(item);
    showConvertButton(true);
}

void ToolsBaseWidget::setAllItemsState(int state)
{
    const QList<VoiceData *> list = items();
    for (VoiceData *item : list)
        item->state = state;
    // With no items, neither the rows nor the buttons change.
    if (list.isEmpty())
        return;
    // Every row in the pool is refreshed, not only the rows of items whose state changed.
    for (MyTableItemWidget *row : itemList->m_itemWidgets)
        row->updateStatus();
    showConvertButton(true);
}

void ToolsBaseWidget::clearItems()
{
    for (VoiceData *item : items()) {
        // Disconnected first, so reports from items that are about to go never reach the page.
        // deleteLater frees them once control returns to the event loop.
        item->disconnect(this);
        item->deleteLater();
    }
    itemList->clear();
    currentItem = nullptr;
    showListOrHelp(false);
}

void ToolsBaseWidget::Convertitem_slots(VoiceData *item)
{
    if (!item)
        return;
    // A single row's Convert goes through the same queue, so the cap still holds.
    item->state = VoiceData::StateWaiting;
    refreshItem(item);
    startWaitingItems();
}

void ToolsBaseWidget::Convertitem_Finished(VoiceData *item)
{
    if (!item)
        return;
    // The row shows the final state before the freed slot goes to the next waiting item.
    refreshItem(item);
    // The scheduler shows Convert or Abort, by whether anything still runs.
    startWaitingItems();
}

void ToolsBaseWidget::Convertitem_updateProgress(VoiceData *item)
{
    if (!item)
        return;
    // Only rows of the VoiceItemWidget type show progress text; the cast skips any other row type.
    if (auto *row = qobject_cast<VoiceItemWidget *>(itemList->searchMyTableItemWidget(item)))
        row->updateProgressText();
}

void ToolsBaseWidget::Playitem_slots(VoiceData *item)
{
    if (item)
        item->setFinishIgnored();
}

void ToolsBaseWidget::ItemDeleted_slots(VoiceData *item)
{
    // An item that is no longer in the list is ignored, so a second delete request for it does
    // nothing.
    if (!item || !itemList->m_privateDatas.contains(item))
        return;
    if (item == currentItem)
        currentItem = nullptr;
    // A running item goes down with its whole process tree; its place in the
    // running slots goes to the next waiting item once it is gone (the item
    // is destroyed only after its programs have ended).
    const bool wasBusy = item->state == VoiceData::StateRunning || item->isBusy();
    // All the item's connections to the page are removed first. The destroyed connection below is
    // made afterwards, so it survives.
    item->disconnect(this);
    if (wasBusy) {
        item->stopConvert();
        // Queued, so the scheduling pass runs from the event loop after the item is gone and its
        // slot is free.
        connect(item, &QObject::destroyed, this, &ToolsBaseWidget::startWaitingItems,
                Qt::QueuedConnection);
    }
    // The item leaves the list at once, so no later pass or refresh finds it, even while it is
    // still stopping.
    itemList->deletePrivateData(item);
    item->deleteLater();
    showListOrHelp(!itemList->m_privateDatas.isEmpty());
}

void ToolsBaseWidget::Clickeditem_slots(VoiceData *item)
{
    // Selection only matters with two or more items, and clicking the current item again changes
    // nothing.
    if (!item || item == currentItem || itemList->m_privateDatas.size() < 2)
        return;
    // The new item is marked first and then the old one is cleared, so exactly one item ends up
    // selected.
    item->selected = true;
    refreshItem(item);
    if (currentItem) {
        currentItem->selected = false;
        refreshItem(currentItem);
    }
    currentItem = item;
}

void ToolsBaseWidget::Convertitem_moveup(VoiceData *item)
{
    if (item)
        itemList->moveupPrivateData(item);
}

void ToolsBaseWidget::Convertitem_movedown(VoiceData *item)
{
    if (item)
        itemList->movedownPrivateData(item);
}

void ToolsBaseWidget::ItemRemoveAllItem_slots() {}

// ---- Home and output folder ----------------------------------------------------------

void ToolsBaseWidget::backupButton_slots()
{
    emit homeRequested();
}

void ToolsBaseWidget::selectOutputButton_slots()
{
    // Pops up directly under the Change button, at the same width.
    outputMenu->setFixedWidth(selectOutputButton->width());
    outputMenu->popup(selectOutputButton->mapToGlobal(QPoint(0, selectOutputButton->height())));
}

void ToolsBaseWidget::openOutputButton_slots()
{
    // The Open button shows only for type 1, so this opens the chosen folder.
    MyQtCustom::QCommonUtils::QDesktopServices_OpenFolder(s_outFolder);
}

void ToolsBaseWidget::thesameAction_slots()
{
    setOutputChoice(0, QString());
}

void ToolsBaseWidget::changeoutputAction_slots()
{
    const QString startFolder =
        MyQtCustom::QCommonUtils::GetDefaultPath(QStringLiteral("OutFolder"));
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Save Directory"), startFolder,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // A cancelled dialog gives an empty string and leaves the choice unchanged.
    if (folder.isEmpty())
        return;
    QString refusal;
    // On refusal the folder and the reason are escaped before they go into the warning text.
    if (!chooseOutputFolder(folder, &refusal))
        MyQMessageBox::warning(QString(),
                               tr("The output cannot go to %1: %2")
                                   .arg(MyQMessageBox::escapeOutsideText(folder),
                                        MyQMessageBox::escapeOutsideText(refusal)),
                               tr("OK"), QString());
}

bool ToolsBaseWidget::chooseOutputFolder(const QString &folder, QString *refusal)
{
    // Write test: a new file must be creatable there; one already named so
    // is somebody's and stays untouched.
    QFile probe(folder + QStringLiteral("/Lang_config"));
    QString reason;
    // Reasons are checked in order: not a directory (ENOTDIR if the path exists, ENOENT if it does
    // not), then an existing file with the probe's name, then a failed exclusive create, whose
    // message comes from QFile.
    if (!QFileInfo(folder).isDir())
        reason =
            QString::fromLocal8Bit(std::strerror(QFileInfo::exists(folder) ? ENOTDIR : ENOENT));
    else if (probe.exists())
        reason = tr("It holds a file named Lang_config");
    else if (!probe.open(QIODevice::NewOnly))
        reason = probe.errorString();
    if (!reason.isEmpty()) {
        qWarning("The output folder %s is refused: %s", qUtf8Printable(folder),
                 qUtf8Printable(reason));
        // The refusal pointer is optional; with null, the reason only goes to the log.
        if (refusal)
            *refusal = reason;
        return false;
    }
    // The empty probe file is closed and removed before the choice is saved.
    probe.close();
    probe.remove();

    // Saving the choice also updates the output line on every live page.
    setOutputChoice(1, folder);
    return true;
}
