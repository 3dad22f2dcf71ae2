/*
 * Supplies the toolbar above the timeline. The constructor creates and wires the controls.
 * Geometry comes from resetLayout, looks from loadSkin and texts from retranslateUi. Both
 * resetLayout and retranslateUi finish with placeTextControls, because the text-sized controls
 * hang off the zoom-out button's position. The slots reach the timeline, the undo stack, the media
 * operations and the subtitle renderer through the MainWindowServices singleton, and do nothing
 * when that or the needed service is absent. Adding a subtitle and deleting an item end as JSON
 * records pushed onto the undo stack, not as direct edits of the rows.
 */
#include "timeline/TimeLineToolsBarWidget.h"

#include "app/services/MainWindowServices.h"
#include "app/services/MediaOperations.h"
#include "common/IconHelper.h"
#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CLibassConvert_Interface.h"
#include "engine/CRenderInterface.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "timeline/CTrackItem.h"
#include "timeline/JsonRecord.h"
#include "timeline/TimeLineGraduation.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/BgIconButton.h"
#include "widgets/LabelButton.h"
#include "widgets/NoFocusFrameDelegate.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QUndoStack>

#include <algorithm>

using MyQtCustom::UiScale;

namespace {

MainWindowServices *services()
{
    return MainWindowServices::instance();
}

TimeLineWidget *timeline()
{
    // Null when there are no services, and every slot below checks for that before touching the
    // timeline.
    return services() ? services()->timeline() : nullptr;
}

QString skinValue(const char *section, const char *key)
{
    return SkinHelper_QSetting::GetInstance()->GetValue(section, key);
}

// The combo's index i is sent to the engine as subtitle show mode i, so this order must match the
// engine's mode numbers 0 to 3.
const char *const kShowModes[] = {
    QT_TRANSLATE_NOOP("TimeLineToolsBarWidget", "Source-Top"),
    QT_TRANSLATE_NOOP("TimeLineToolsBarWidget", "Translate-Top"),
    QT_TRANSLATE_NOOP("TimeLineToolsBarWidget", "Source Only"),
    QT_TRANSLATE_NOOP("TimeLineToolsBarWidget", "Translate Only"),
};

// A subtitle added at the cursor lasts 5 s at most, and needs more than 1 s.
constexpr qint64 kAddedLength = 5000000;
// In microseconds, like the cursor time; a span of exactly 1000000 is rejected.
constexpr qint64 kShortestAdded = 1000001;

} // namespace

TimeLineToolsBarWidget::TimeLineToolsBarWidget(QWidget *parent) : QWidget(parent)
{
    undoButton = new MyQtCustom::BgIconButton(this);
    redoButton = new MyQtCustom::BgIconButton(this);
    separatorLabel = new QLabel(this);
    addsButton = new MyQtCustom::BgIconButton(this);
    deleteButton = new MyQtCustom::BgIconButton(this);
    aigensubtitleButton = new MyQtCustom::LabelButton(this);
    aitransubtitleButton = new MyQtCustom::LabelButton(this);
    textShowTypeLabel = new QLabel(this);
    textShowTypeComboBox = new QComboBox(this);
    textShowTypeComboBox->setItemDelegate(new NoFocusFrameDelegate(textShowTypeComboBox));
    zoomoutLineButton = new MyQtCustom::BgIconButton(this);
    zoomin1LineButton = new MyQtCustom::BgIconButton(this);
    zoomLineSlider = new QSlider(Qt::Horizontal, this);
    // The slider works in the ruler's own unit, pixels per second, scaled with the UI.
    zoomLineSlider->setRange(UiScale::scaled(3), UiScale::scaled(60));

    // Without an undo stack, undoAction and redoAction stay null and the undo and redo slots do
    // nothing.
    if (QUndoStack *stack = services() ? services()->undoStack() : nullptr) {
        undoAction = stack->createUndoAction(this);
        redoAction = stack->createRedoAction(this);
        connect(stack, SIGNAL(canRedoChanged(bool)), this, SLOT(canRedoChanged_slots(bool)));
        connect(stack, SIGNAL(canUndoChanged(bool)), this, SLOT(canUndoChanged_slots(bool)));
    }
    connect(aigensubtitleButton, SIGNAL(clicked()), this, SLOT(aigensubtitleButton_slots()));
    connect(aitransubtitleButton, SIGNAL(clicked()), this, SLOT(aitransubtitleButton_slots()));
    connect(textShowTypeComboBox, SIGNAL(activated(int)), this, SLOT(textShowTypeComboBox_slots()));
    connect(addsButton, SIGNAL(clicked()), this, SLOT(addsButton_slots()));
    connect(undoButton, SIGNAL(clicked()), this, SLOT(undoButton_slots()));
    connect(redoButton, SIGNAL(clicked()), this, SLOT(redoButton_slots()));
    connect(deleteButton, SIGNAL(clicked()), this, SLOT(deleteTrackItem_slots()));
    connect(zoomoutLineButton, SIGNAL(clicked()), this, SLOT(zoomoutLineButton_slots()));
    connect(zoomin1LineButton, SIGNAL(clicked()), this, SLOT(zoomin1LineButton_slots()));
    connect(zoomLineSlider, SIGNAL(sliderMoved(int)), this, SLOT(zoomLineSlider_slots()));
    // These three start disabled. They are enabled later through the undo stack's change signals
    // and updateItemButtonState.
    undoButton->setEnabled(false);
    redoButton->setEnabled(false);
    deleteButton->setEnabled(false);
}

void TimeLineToolsBarWidget::resetLayout()
{
    // The left group runs left to right from x 0, one gap apart and vertically centred. At scale 1
    // that puts undo at 0, redo at 42, the 1 px separator at 84, add at 91 and delete at 133.
    const int h = height();
    const int gap = UiScale::scaled(6);
    const int buttonWidth = UiScale::scaled(36);
    const int buttonHeight = UiScale::scaled(20);
    const int buttonY = (h - buttonHeight) / 2;
    undoButton->setGeometry(0, buttonY, buttonWidth, buttonHeight);
    redoButton->setGeometry(gap + buttonWidth, buttonY, buttonWidth, buttonHeight);
    const int separatorHeight = UiScale::scaled(14);
    separatorLabel->setGeometry(redoButton->x() + buttonWidth + gap, (h - separatorHeight) / 2, 1,
                                separatorHeight);
    addsButton->setGeometry(separatorLabel->x() + 1 + gap, buttonY, buttonWidth, buttonHeight);
    deleteButton->setGeometry(addsButton->x() + buttonWidth + gap, buttonY, buttonWidth,
                              buttonHeight);

    const int square = UiScale::scaled(20);
    // The right group runs right to left from the right edge. At scale 1 that puts zoom-in at
    // width - 20, the slider at width - 126 and zoom-out at width - 152.
    zoomin1LineButton->setGeometry(width() - square, (h - square) / 2, square, square);
    const int sliderWidth = UiScale::scaled(100);
    zoomLineSlider->setGeometry(zoomin1LineButton->x() - gap - sliderWidth, (h - buttonHeight) / 2,
                                sliderWidth, buttonHeight);
    zoomoutLineButton->setGeometry(zoomLineSlider->x() - gap - square, (h - square) / 2, square,
                                   square);
    // Must come after zoomoutLineButton is placed, since the text controls are positioned relative
    // to it.
    placeTextControls();
}

void TimeLineToolsBarWidget::placeTextControls()
{
    const int h = height();
    const int spacing = UiScale::scaled(12);
    // Puts the widget's right edge at rightEdge, centred vertically. Each placed control's left
    // edge then serves as the next one's right edge, and the label sits flush against the combo
    // with no spacing.
    auto placeLeftOf = [&](QWidget *widget, int rightEdge) {
        widget->move(rightEdge - widget->width(), (h - widget->height()) / 2);
    };
    placeLeftOf(textShowTypeComboBox, zoomoutLineButton->x() - spacing);
    placeLeftOf(textShowTypeLabel, textShowTypeComboBox->x());
    placeLeftOf(aitransubtitleButton, textShowTypeLabel->x() - spacing);
    placeLeftOf(aigensubtitleButton, aitransubtitleButton->x() - spacing);
}

void TimeLineToolsBarWidget::loadSkin()
{
    QPalette palette = this->palette();
    palette.setBrush(QPalette::All, QPalette::Window, QColor(skinValue("main", "linecolor")));
    setPalette(palette);
    setAutoFillBackground(true);
    auto background = [](const char *key) {
        return "QWidget{background-color:" + skinValue("Button1", key) +
               ";border-radius:4px;border: 0px solid #ffffff;}";
    };
    const QString normal = background("bgcolor_normal");
    const QString light = background("bgcolor_light");
    const QString disabled = background("bgcolor_disabled");
    // Each button is paired with a FontAwesome glyph code for its icon.
    const QPair<MyQtCustom::BgIconButton *, int> buttons[] = {
        {undoButton, 0xF112},   {redoButton, 0xF064},        {addsButton, 0xF067},
        {deleteButton, 0xF014}, {zoomoutLineButton, 0xF010}, {zoomin1LineButton, 0xF00E},
    };
    for (const auto &button : buttons) {
        button.first->setBgStyeSheet(normal, light, disabled, disabled);
        // The glyph pixmaps are drawn at the button's current size, so this should run after
        // resetLayout has sized the buttons.
        auto glyph = [&](const char *key) {
            return MyQtCustom::IconHelper::getPixmap(
                MyQtCustom::ImageFontAwesome, QColor(skinValue("Button1", key)), button.second,
                UiScale::scaled(14), button.first->width(), button.first->height());
        };
        // The disabled picture is also passed as the fourth icon state.
        const QPixmap disabledPicture = glyph("txtcolor_disabled");
        button.first->setIconPixmap(glyph("txtcolor_normal"), glyph("txtcolor_light"),
                                    disabledPicture, disabledPicture);
        button.first->setEnabled(button.first->isButtonEnabled());
    }
    separatorLabel->setStyleSheet(
        "QLabel{background-color:" + skinValue("Button1", "txtcolor_disabled") + ";}");
    zoomLineSlider->setStyleSheet(
        SkinHelper_QSetting::GetInstance()->GetQSliderQSS("horizontal", 2, 8, "QSlider"));
    // The slider follows the ruler's current zoom, truncated to a whole number.
    if (TimeLineWidget *line = timeline())
        zoomLineSlider->setValue(int(line->graduation->pixelsPerSecond));
}

void TimeLineToolsBarWidget::retranslateUi()
{
    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
    const int extra = UiScale::scaled(6);
    const int controlHeight = UiScale::scaled(20);
    textShowTypeComboBox->setStyleSheet(skin->GetQComboBoxQSS(12, 30, 3, 1, 1, 1, 1, "QComboBox"));
    // Refilled for the new language, still showing the mode the engine draws.
    const int mode = VESDKManager::CLibassConvert_Interface::GetInstance()->getSubtitleShowMode();
    textShowTypeComboBox->clear();
    for (const char *text : kShowModes)
        textShowTypeComboBox->addItem(tr(text));
    // Clamped to the four entries of kShowModes.
    textShowTypeComboBox->setCurrentIndex(std::clamp(mode, 0, 3));
    textShowTypeComboBox->adjustSize();
    // Each text control is widened by 6 scaled px beyond its natural size, and given the common
    // control height.
    textShowTypeComboBox->resize(textShowTypeComboBox->width() + extra, controlHeight);

    textShowTypeLabel->setStyleSheet("QLabel{font-size:" + QString::number(UiScale::scaled(12)) +
                                     "px;color:" + skinValue("main", "txtcolor") + ";}");
    textShowTypeLabel->setText(tr("Subtitle display:"));
    textShowTypeLabel->setAlignment(Qt::AlignCenter);
    textShowTypeLabel->adjustSize();
    textShowTypeLabel->resize(textShowTypeLabel->width() + extra, controlHeight);

    const QPair<MyQtCustom::LabelButton *, QString> buttons[] = {
        {aitransubtitleButton, tr("AI Translate")}, {aigensubtitleButton, tr("AI Generates")}};
    for (const auto &button : buttons) {
        button.first->setSkinConfig("Button1", UiScale::scaled(12), 0, 6, 1, true, true, true,
                                    true);
        button.first->setText(button.second);
        button.first->setAlignment(Qt::AlignCenter);
        button.first->adjustSize();
        button.first->resize(button.first->width() + extra, controlHeight);
    }
    placeTextControls();
}

void TimeLineToolsBarWidget::updateItemButtonState()
{
    TimeLineWidget *line = timeline();
    // Matches pushDeleteItemCommand, which does nothing for an item without an engine item.
    deleteButton->setEnabled(line && line->selectedItem && line->selectedItem->sdkItem);
}

void TimeLineToolsBarWidget::canRedoChanged_slots(bool canRedo)
{
    redoButton->setEnabled(canRedo);
}

void TimeLineToolsBarWidget::canUndoChanged_slots(bool canUndo)
{
    undoButton->setEnabled(canUndo);
}

void TimeLineToolsBarWidget::undoButton_slots()
{
    // Null when no undo stack existed at construction.
    if (undoAction)
        undoAction->activate(QAction::Trigger);
}

void TimeLineToolsBarWidget::redoButton_slots()
{
    if (redoAction)
        redoAction->activate(QAction::Trigger);
}

void TimeLineToolsBarWidget::zoomoutLineButton_slots()
{
    TimeLineWidget *line = timeline();
    if (!line)
        return;
    // Example at scale 1: 30 px/s goes to 20, and 8 px/s goes to 3, the slider's minimum.
    int value = int(line->graduation->pixelsPerSecond) - UiScale::scaled(10);
    value = std::max(value, std::max(zoomLineSlider->minimum(), UiScale::scaled(3)));
    line->setScale(value);
    zoomLineSlider->setValue(value);
}

void TimeLineToolsBarWidget::zoomin1LineButton_slots()
{
    TimeLineWidget *line = timeline();
    if (!line)
        return;
    // Example at scale 1: 55 px/s goes to 60, the slider's maximum, never past it.
    int value = int(line->graduation->pixelsPerSecond) + UiScale::scaled(10);
    value = std::min(value, std::max(zoomLineSlider->maximum(), UiScale::scaled(60)));
    line->setScale(value);
    zoomLineSlider->setValue(value);
}

void TimeLineToolsBarWidget::zoomLineSlider_slots()
{
    // Connected to sliderMoved, which setValue does not emit, so the zoom buttons' setValue calls
    // do not come back through here.
    if (TimeLineWidget *line = timeline())
        line->setScale(std::clamp(zoomLineSlider->value(), zoomLineSlider->minimum(),
                                  zoomLineSlider->maximum()));
}

void TimeLineToolsBarWidget::deleteTrackItem_slots()
{
    if (TimeLineWidget *line = timeline())
        line->deleteTrackItem();
}

// Offers the span from the cursor to 5 s after it to the subtitle track's engine list.
// SearchEmptyTimes takes both ends by pointer and may change them; only the span it leaves is
// used. If it leaves 10 000 000 to 11 000 000, the length 1 000 000 is below 1 000 001 and nothing
// is added.
void TimeLineToolsBarWidget::addsButton_slots()
{
    TimeLineWidget *panel = timeline();
    TrackLine *line = panel ? panel->GetTrackLine4ID(TimeLineWidget::kSubtitleListId) : nullptr;
    if (!line || !line->SDKTracklist)
        return;
    int64_t start = panel->getCursorTime();
    int64_t end = start + kAddedLength;
    line->SDKTracklist->SearchEmptyTimes(&start, &end);
    if (end - start < kShortestAdded)
        return;
    JsonRecord record;
    record.add("TYPE", "input_media_subtitle");
    // Deliberately spelt so: it is the text every added subtitle has had.
    record.add("DefaultText", "Subtile Text");
    record.add("Duration", qint64(end - start));
    record.add("TrackLine", line->listId());
    record.add("TimeLineStartPos", qint64(start));
    // services() is not null here, because panel was obtained through it.
    services()->pushUndoCommand(record.print());
}

void TimeLineToolsBarWidget::textShowTypeComboBox_slots()
{
    VESDKManager::CLibassConvert_Interface *convert =
        VESDKManager::CLibassConvert_Interface::GetInstance();
    // The engine is told the new mode and flagged as changed. A render is then forced so the
    // preview shows the new mode without waiting for playback.
    convert->setSubtitleShowMode(textShowTypeComboBox->currentIndex());
    convert->SetParamChange();
    VESDKManager::CRenderInterface::getInstance()->froceUpdateRender();
}

void TimeLineToolsBarWidget::aigensubtitleButton_slots()
{
    if (MediaOperations *media = services() ? services()->mediaOperations() : nullptr)
        media->generateSubtitleAI();
}

void TimeLineToolsBarWidget::aitransubtitleButton_slots()
{
    QMenu menu(this);
    // The QSS helper gets the button's width converted back to unscaled units by dividing by the
    // UI factor.
    const int itemWidth = int(aitransubtitleButton->width() / UiScale::factor());
    menu.setStyleSheet(SkinHelper_QSetting::GetInstance()->GetQMenuQSS(itemWidth, 30, 13, "QMenu"));
    emit translateMenuRequested(&menu);
    // If no receiver added actions to the menu, nothing is shown. Otherwise exec blocks, with the
    // menu opening 6 px below the button's bottom-left corner.
    if (menu.isEmpty())
        return;
    menu.exec(aitransubtitleButton->mapToGlobal(QPoint(0, aitransubtitleButton->height() + 6)));
}
