/*
 * Runs the merge page: two checkboxes choose between a subtitle track and burned-in captions, and
 * a preset tile picks the burn-in caption style. The mode and preset live in g_MergeSoftcodeMode
 * and g_CaptionEffectIndex, which the slots write and updateStyleSheet and showListOrHelp read
 * back into the widgets. Each added record is copied into a MergeVideoSubtitleData, its folder is
 * searched for matching subtitle files, and the item is appended; newRow makes the row widget that
 * shows that choice.
 */
#include "tools/MergeVideoSubtitleWidget.h"

#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "tools/MergeVideoSubtitleData.h"
#include "tools/MergeVideoSubtitleItemWidget.h"
#include "tools/MyCaptionEffectItem.h"
#include "widgets/LabelButton.h"
#include "widgets/MyTableListWidget.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QWidgetAction>

using MyQtCustom::UiScale;

namespace {} // namespace

MergeVideoSubtitleWidget::MergeVideoSubtitleWidget(QWidget *parent) : ToolsBaseWidget(parent)
{
    showSidePanel = false;
    burninCheckBox = new QCheckBox(listArea);
    softcodeCheckBox = new QCheckBox(listArea);
    effectTile = new MyCaptionEffectItem(listArea);
    connect(burninCheckBox, SIGNAL(clicked(bool)), this, SLOT(srt_BurninButton_slots()));
    connect(softcodeCheckBox, SIGNAL(clicked(bool)), this, SLOT(srt_softcodeButton_slots()));
    connect(effectTile, SIGNAL(clicked(MyCaptionEffectItem *)), this,
            SLOT(srt_effectButton_slots(MyCaptionEffectItem *)));
    // The page starts in subtitle-track mode; updateStyleSheet later resets both boxes and the
    // tile from g_MergeSoftcodeMode.
    effectTile->hide();
    softcodeCheckBox->setChecked(true);
}

QString MergeVideoSubtitleWidget::toolName()
{
    return tr("Merge Video&Subtitle");
}

// ---- Mode and caption preset ------------------------------------------------------

void MergeVideoSubtitleWidget::srt_softcodeButton_slots()
{
    // The two boxes act as one exclusive pair: a click on the box that is already checked would
    // uncheck it, so both states are set again here.
    effectTile->hide();
    softcodeCheckBox->setChecked(true);
    burninCheckBox->setChecked(false);
    g_MergeSoftcodeMode = true;
}

void MergeVideoSubtitleWidget::srt_BurninButton_slots()
{
    // The preset tile matters only for burn-in, so it shows only in that mode.
    effectTile->show();
    softcodeCheckBox->setChecked(false);
    burninCheckBox->setChecked(true);
    g_MergeSoftcodeMode = false;
}

void MergeVideoSubtitleWidget::srt_effectButton_slots(MyCaptionEffectItem *item)
{
    Q_UNUSED(item)
    QMenu menu;
    menu.setStyleSheet(
        SkinHelper_QSetting::GetInstance()->GetQMenuQSS(80, 30, 14, QStringLiteral("QMenu")));
    for (int index = 0; index < MergeVideoSubtitleData::kCaptionPresetCount; ++index) {
        // Each action and tile lives only as long as this stack menu; the menu is rebuilt on every
        // click.
        auto *action = new QWidgetAction(&menu);
        auto *tile = new MyCaptionEffectItem();
        // Sized before setEffect, which lays its pictures out from the current size.
        tile->setFixedSize(UiScale::scaled(120), UiScale::scaled(26));
        // Menu tiles pass dropDown false, so each keeps its mark hidden until hovered.
        tile->setEffect(index, false);
        action->setDefaultWidget(tile);
        // Connected before the close below, so the preset is stored before the menu closes.
        connect(tile, SIGNAL(clicked(MyCaptionEffectItem *)), this,
                SLOT(srt_effectAction_slots(MyCaptionEffectItem *)));
        // A chosen preset closes the menu, as a chosen entry of any menu does.
        connect(tile, &MyCaptionEffectItem::clicked, &menu, &QMenu::close);
        menu.addAction(action);
    }
    menu.exec(effectTile->mapToGlobal(QPoint(0, effectTile->height())));
}

void MergeVideoSubtitleWidget::srt_effectAction_slots(MyCaptionEffectItem *item)
{
    if (!item)
        return;
    // The page tile then shows the picked preset with its drop-down arrow.
    g_CaptionEffectIndex = item->effectIndex;
    effectTile->setEffect(g_CaptionEffectIndex, true);
}

// ---- Layout, style and texts -------------------------------------------------------

void MergeVideoSubtitleWidget::layoutWidgets()
{
    ToolsBaseWidget::layoutWidgets();
    const int W = listArea->width();
    // Three 120 px slots from the right edge with a 12 px margin: for an 800 px list, softcode
    // sits at x 428, burn-in at 548 and the tile at 668.
    softcodeCheckBox->setGeometry(W - UiScale::scaled(372), UiScale::scaled(12),
                                  UiScale::scaled(120), UiScale::scaled(30));
    burninCheckBox->setGeometry(W - UiScale::scaled(252), UiScale::scaled(12), UiScale::scaled(120),
                                UiScale::scaled(30));
    effectTile->setGeometry(W - UiScale::scaled(132), UiScale::scaled(12), UiScale::scaled(120),
                            UiScale::scaled(30));
}

void MergeVideoSubtitleWidget::updateStyleSheet()
{
    ToolsBaseWidget::updateStyleSheet();
    const QString boxStyle = SkinHelper_QSetting::GetInstance()->GetQCheckBoxQSS(
        12, 15, QStringLiteral("QCheckBox"), false);

    burninCheckBox->setStyleSheet(boxStyle);
    burninCheckBox->setText(tr("Burn-In"));
    burninCheckBox->setChecked(!g_MergeSoftcodeMode);
    burninCheckBox->adjustSize();
    // Resized to its text plus 12 px and moved so its right edge meets the tile's left edge, which
    // replaces the position set in layoutWidgets.
    burninCheckBox->resize(burninCheckBox->width() + UiScale::scaled(12), UiScale::scaled(30));
    burninCheckBox->move(effectTile->x() - burninCheckBox->width(), UiScale::scaled(12));

    softcodeCheckBox->setStyleSheet(boxStyle);
    softcodeCheckBox->setText(tr("Softcode"));
    softcodeCheckBox->setChecked(g_MergeSoftcodeMode);

    effectTile->setEffect(g_CaptionEffectIndex, true);
    effectTile->setVisible(!g_MergeSoftcodeMode);
}

void MergeVideoSubtitleWidget::retranslateUi()
{
    ToolsBaseWidget::retranslateUi();
    convertButton->setText(tr("Merge All"));
    setHelp(tr("Efficiently add subtitles to videos"),
            tr("How to quickly add subtitles to videos?"),
            tr("1. Click the \"Add Videos\" button in the upper left corner or drag the "
               "video here"),
            tr("2. Select the appropriate subtitle file "),
            tr("3. Click the \"Merge\" button to complete the merging operation of "
               "subtitles and videos"),
            tr("Note: Attention: If there is no corresponding subtitle file for the "
               "video, please use other function tabs to generate subtitles first"));
}

void MergeVideoSubtitleWidget::showListOrHelp(bool hasItems)
{
    ToolsBaseWidget::showListOrHelp(hasItems);
    burninCheckBox->setVisible(hasItems);
    softcodeCheckBox->setVisible(hasItems);
    // The tile also needs burn-in mode, as in the mode slots.
    effectTile->setVisible(hasItems && !g_MergeSoftcodeMode);
}

// ---- Items ---------------------------------------------------------------------------

VoiceItemWidget *MergeVideoSubtitleWidget::newRow(QWidget *parent)
{
    // Factory the base calls for a row, so rows of this page get the subtitle chooser.
    return new MergeVideoSubtitleItemWidget(parent);
}

void MergeVideoSubtitleWidget::addItemData(VoiceData *record)
{
    ToolsBaseWidget::addItemData(record);
    auto *item = new MergeVideoSubtitleData();
    // The record is copied first: the search reads the video's path.
    item->copyFrom(*record);
    // Fills the item's subtitle lists before it is appended, so they are ready when its row first
    // reads them.
    findSubtitleFiles(item);
    appendToolItem(item, record);
}

void MergeVideoSubtitleWidget::findSubtitleFiles(MergeVideoSubtitleData *item)
{
    if (!item)
        return;
    // Cleared first, so a rescan drops old entries and a missing video leaves empty lists and no
    // choice.
    item->subtitleNames.clear();
    item->subtitlePaths.clear();
    item->subtitlePath.clear();
    const QFileInfo video(item->filePath);
    if (!video.exists())
        return;
    // Text before the first dot: "clip.part1.mp4" gives "clip".
    const QString base = video.fileName().section(QLatin1Char('.'), 0, 0);
    // The name is compared as text: a video name may hold wildcard characters.
    QDir folder(video.absolutePath());
    folder.setNameFilters({QStringLiteral("*.srt"), QStringLiteral("*.vtt")});
    folder.setFilter(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    // Sorted by name regardless of case, which decides which match becomes the default below.
    folder.setSorting(QDir::Name | QDir::IgnoreCase);
    const QFileInfoList found = folder.entryInfoList();
    for (const QFileInfo &file : found) {
        // A case-insensitive prefix test: for "clip.mp4", the files "Clip.srt" and "clip.en.vtt"
        // match, and so does "clipboard.srt".
        if (!file.fileName().startsWith(base, Qt::CaseInsensitive))
            continue;
        item->subtitleNames.append(file.fileName());
        item->subtitlePaths.append(file.absoluteFilePath());
    }
    if (!item->subtitlePaths.isEmpty())
        item->subtitlePath = item->subtitlePaths.first();
}
