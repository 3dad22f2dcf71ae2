// Shows the timeline editor for looking at by eye (not run by ctest): the
// player, the tool bar and the timeline with a generated clip and 20
// subtitles. Run it under a display in a scratch HOME:
//   timeline_gallery <scene> [seconds]
// scenes: "timeline" (items, a selection, the cursor), "playing" (the clip
// plays), "editing" (add, delete and undo from the tool bar, then the
// translation drawn above the text). It quits by itself after the given
// number of seconds (default 20).
#include "TimelineGalleryMedia.h"
#include "TimelineTestSupport.h"

#include "app/project/MyUndoCommand.h"

#include "engine/CItemBaseInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CLibassConvert_Interface.h"
#include "engine/CRenderInterface.h"
#include "engine/CSubTitleItem.h"
#include "engine/SDKUtils.h"
#include "skin/SkinHelper_QSetting.h"
#include "timeline/CTrackItem.h"
#include "timeline/PlayWidget.h"
#include "timeline/TimeLineToolsBarWidget.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/BgIconButton.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace TimelineTest;

namespace {

// Twenty sentences: main joins them into the speech of the generated clip, and the subtitle loop
// reads kSentences[i] for i below 20, so the loop depends on this list having exactly 20 entries.
const char *const kSentences[] = {"Good morning and welcome.",
                                  "This is the timeline editor.",
                                  "Every line is a subtitle.",
                                  "They follow the speech.",
                                  "The cursor shows the time.",
                                  "Click the ruler to seek.",
                                  "Drag an edge to trim.",
                                  "Drag the body to move.",
                                  "Undo takes it back.",
                                  "Redo puts it again.",
                                  "The preview plays along.",
                                  "Pictures and sound.",
                                  "Twenty lines in all.",
                                  "Half way through now.",
                                  "A few more to go.",
                                  "The waveform is below.",
                                  "The thumbnails above.",
                                  "Nearly at the end.",
                                  "One more line.",
                                  "Thank you for watching."};

// A press followed by a release at the same point, (3, 3) in the widget's own coordinates, with no
// move between them, so a tool bar button sees a whole click.
void click(QWidget *widget)
{
    sendMouse(widget, QEvent::MouseButtonPress, QPoint(3, 3));
    sendMouse(widget, QEvent::MouseButtonRelease, QPoint(3, 3));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    initResources();
    // An unknown scene name matches none of the branches in the 800 ms timer, so the window just
    // shows the loaded timeline, prints "ready" and quits on time.
    const QString scene = argc > 1 ? QString(argv[1]) : QString("timeline");
    // QString::toInt gives 0 for text that is not a number, and then the quit timer fires at the
    // first turn of the event loop, before the 800 ms scene timer.
    const int seconds = argc > 2 ? QString(argv[2]).toInt() : 20;

    // The clip, the pictures and the project folder all live in this directory, which
    // QTemporaryDir deletes when main returns.
    QTemporaryDir folder;
    const QString clip = folder.filePath("talk.mp4");
    QString speech;
    for (const char *sentence : kSentences)
        speech += QString(sentence) + " ";
    // If the clip cannot be made, main exits with 1 before any widget exists.
    if (!TimelineGalleryMedia::makeClip(clip, 32, "1280x720", speech)) {
        std::fprintf(stderr, "could not make the clip\n");
        return 1;
    }
    MyUtilsDecoder::VACoderINFO info;
    // A non-zero result means no stream information was read. The duration filled in here later
    // sets the pictures, the video item and the timeline length.
    if (VESDKManager::SDKUtils::GetVideoInfo(clip.toStdString(), &info, "") != 0)
        return 1;
    const QString base = folder.filePath("project/talk_thumb");
    // The pictures are written under base. The video item's thumbnail name further down is base +
    // ".png", so the two must use the same base.
    if (!TimelineGalleryMedia::makeProjectPictures(clip, base, info.Duration)) {
        std::fprintf(stderr, "could not make the pictures\n");
        return 1;
    }

    // The subtitle look the style panel would hand over.
    VESDKManager::ScriptInfo script;
    VESDKManager::V4Style style;
    style.Fontsize = 44;
    std::vector<VESDKManager::V4Style *> styles = {&style};
    // Hands over one style whose only field set here is the font size, with a script info left at
    // its defaults.
    VESDKManager::CLibassConvert_Interface::GetInstance()->setAssParams(1, &script, &styles);

    TestMainWindowServices services;
    services.folder = folder.path();
    QWidget &window = services.window;
    // A window colour, not a sheet: a sheet would reach every child.
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window,
                     QColor(SkinHelper_QSetting::GetInstance()->GetValue("main", "topbgcolor")));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setGeometry(0, 0, 1600, 900);
    // Every panel is a child of the window, so the window deletes them all. The area is created
    // before the bar and the timeline, so it is stacked below them and shows as their rounded
    // background.
    auto *player = new PlayWidget(&window);
    auto *area = new QWidget(&window);
    area->setStyleSheet("QWidget{border-radius: 8px; background-color:" +
                        SkinHelper_QSetting::GetInstance()->GetValue("main", "bgcolor") + ";}");
    auto *bar = new TimeLineToolsBarWidget(&window);
    auto *timeline = new TimeLineWidget(&window);
    services.playWidget = player;
    services.toolBar = bar;
    services.timeLineWidget = timeline;
    // The project's own undo commands carry out the tool bar's edits.
    services.onPush = [&](const QString &record) {
        // create may return null for a record it cannot turn into a command. Then nothing is
        // pushed and the edit has no undo step.
        if (MyUndoCommand *command = MyUndoCommand::create(record, timeline, &services.stack))
            services.stack.push(command);
    };
    // On each selection change the tool bar buttons are brought up to date and the player gets the
    // item's SDK object, or null when nothing is selected.
    QObject::connect(timeline, &TimeLineWidget::currentSelectItem,
                     [&](CTrackItem *item, TrackLine *) {
                         bar->updateItemButtonState();
                         player->setCurrentItem(item ? item->sdkItem : nullptr);
                     });
    // The bar and the timeline sit inside the area with 12 px margins on each side: the area spans
    // x 12 to 1588 and y 544 to 888, the timeline x 24 to 1576 and y 588 to 876.
    player->setGeometry(12, 12, 1200, 520);
    area->setGeometry(12, 544, 1576, 344);
    bar->setGeometry(24, 556, 1552, 20);
    timeline->setGeometry(24, 588, 1552, 288);
    player->Layout();
    bar->resetLayout();
    timeline->resetLayout();
    player->initUI();
    bar->loadSkin();
    timeline->loadSkin();
    player->retranslateUi();
    bar->retranslateUi();
    timeline->retranslateUi();

    TrackLine *video = timeline->GetTrackLine4ID(TimeLineWidget::kVideoListId);
    // The whole clip is one item at time 0 on the video line, with the thumbnail name that the
    // pictures were written for.
    VESDKManager::CItemBaseInterface *media =
        video->SDKTracklist->AddVideoItem(clip.toStdString(), &info, 0);
    media->setThumbName((base + ".png").toStdString());
    video->addTrackItem(video->createTrackItem(media));
    timeline->setTimelineLength(info.Duration);
    timeline->setTrackHintVisible(1, false);

    TrackLine *subtitles = timeline->GetTrackLine4ID(TimeLineWidget::kSubtitleListId);
    QList<CTrackItem *> items;
    // Subtitle i starts at 300000 + i × 1500000 and lasts 1350000, leaving a gap of 150000 before
    // the next one. For example, item 6 runs from 9300000 to 10650000, so the "timeline" cursor at
    // 10400000 falls inside the item it selects. The last item, 19, ends at 30150000.
    for (int i = 0; i < 20; ++i) {
        const qint64 start = 300000 + i * 1500000LL;
        CTrackItem *item = addSubtitle(subtitles, kSentences[i], start, start + 1350000);
        // The static_cast relies on every item of the subtitle line having a CSubTitleItem as its
        // SDK object.
        auto *subtitle = static_cast<VESDKManager::CSubTitleItem *>(item->sdkItem);
        // This is the translation the "editing" scene switches to when it sets the combo box to
        // index 1.
        subtitle->transtate_text = QString("Ligne %1 traduite").arg(i + 1).toStdString();
        items << item;
    }
    window.show();

    QTimer::singleShot(800, [&] {
        if (scene == "timeline") {
            // A press and release inside item 6 selects it. Selecting goes through the
            // currentSelectItem connection, so the player also takes this item.
            sendMouse(items.at(6), QEvent::MouseButtonPress, QPoint(30, 15));
            sendMouse(items.at(6), QEvent::MouseButtonRelease, QPoint(30, 15));
            timeline->setCursorTime(10400000);
            player->seekTo(10400000);
        } else if (scene == "playing") {
            player->seekTo(9300000);
            timeline->setCursorTime(9300000);
            player->play();
        } else if (scene == "editing") {
            // The cursor at 30500000 lies past the end of the last subtitle (30150000), so the add
            // button has free room there.
            timeline->setCursorTime(30500000);
            click(bar->addsButton);
            // Only a press, to select item 3. Delete then removes it, and undo brings it back
            // through the command stack that onPush fills.
            sendMouse(items.at(3), QEvent::MouseButtonPress, QPoint(30, 15));
            click(bar->deleteButton);
            click(bar->undoButton);
            bar->textShowTypeComboBox->setCurrentIndex(1);
            // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so
            // the signal is emitted by hand to make the tool bar react.
            emit bar->textShowTypeComboBox->activated(1);
            player->play();
            // After 1.5 s of playing, the player stops and seeks to 4900000, inside item 3
            // (4800000 to 6150000), the subtitle that was deleted and restored.
            QTimer::singleShot(1500, [&] {
                player->pause();
                player->seekTo(4900000);
                timeline->setCursorTime(4900000);
            });
        }
        std::printf("scene %s ready\n", qPrintable(scene));
        std::fflush(stdout);
    });
    QTimer::singleShot(seconds * 1000, [&] {
        // Playback is stopped before the event loop is asked to end.
        player->stop();
        application.quit();
    });
    return application.exec();
}
