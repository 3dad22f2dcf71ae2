/*
 * Qt Test suite for the merge-video-and-subtitle page and for the preset tile it shows as a
 * drop-down and in its preset menu. Each test builds its page through addPage, which records it so
 * cleanup can delete it. init resets the softcode flag, the preset index and the language to
 * English, so no test sees another's settings. Helpers add a video record to a page, find that
 * record's row widget, and compare a widget's painted brush with a strip cut from the preset
 * sprite. File-dialog tests answer the modal through ModalResponder, deferring each answer until
 * the dialog's own event loop runs; one test runs a real burn-in and waits for it to finish.
 */
#include "FakePrograms.h"
#include "TestSupport.h"

#include "common/GlobalUserData.h"
#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "tools/MergeVideoSubtitleData.h"
#include "tools/MergeVideoSubtitleItemWidget.h"
#include "tools/MergeVideoSubtitleWidget.h"
#include "tools/MyCaptionEffectItem.h"
#include "widgets/LabelButton.h"
#include "widgets/ModalResponder.h"
#include "widgets/MyTableListWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidgetAction>
#include <QtTest>

namespace {

// Creates or truncates the file and writes one byte, so it exists and is not empty; true only if
// the open succeeded and exactly that byte was written.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Answers the modal once its own loop is running, and checks again every 10 ms until it is.
void answerInItsLoop(const MyQtCustom::ModalResponder::Answer &answer,
                     const QPointer<QWidget> &modal, int testLoopLevel)
{
    // The QPointer turns null once the dialog is destroyed, and the retries then stop.
    if (!modal)
        return;
    // A loop deeper than the one recorded when the answer was built can only be the modal's exec
    // loop. If the level was 0 when recorded and the dialog's exec raises it to 1, then 1 > 0 and
    // the answer is given here.
    if (QThread::currentThread()->loopLevel() > testLoopLevel) {
        answer(modal);
        return;
    }
    // The modal is the timer's context object, so a pending retry is dropped if the dialog is
    // deleted first.
    QTimer::singleShot(10, modal, [answer, modal, testLoopLevel] {
        answerInItsLoop(answer, modal, testLoopLevel);
    });
}

// Answers a file dialog from its own event loop: the dialog may be seen
// while it is still being shown, and an answer then would be lost. Any loop
// deeper than the test's, where the answer is made, is the dialog's.
MyQtCustom::ModalResponder::Answer fromItsLoop(const MyQtCustom::ModalResponder::Answer &answer)
{
    // Read when the answer is built, which is before the slot that opens the dialog is called.
    const int testLoopLevel = QThread::currentThread()->loopLevel();
    return
        [answer, testLoopLevel](QWidget *modal) { answerInItsLoop(answer, modal, testLoopLevel); };
}

// Cuts the 110x22 strip of preset index from the sprite (index 4 starts at y = 88), stretches it
// to the tile's image size and converts it to the format brushImage returns, so QImage equality
// compares like with like.
QImage spritePiece(const QString &sprite, int index, const QSize &size)
{
    return QImage(sprite)
        .copy(0, 22 * index, 110, 22)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The texture that the widget's palette uses for its Window brush, converted to the same
// premultiplied format as spritePiece's result.
QImage brushImage(const QWidget *widget)
{
    return widget->palette()
        .brush(QPalette::Window)
        .textureImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// Each private slot is one test; QTest runs init before each of them and cleanup after each.
class TestMergeVideoSubtitleWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tileGeometryAndPicture_data();
    void tileGeometryAndPicture();
    void tileUsesTheLanguagesSprite();
    void menuTileMarkFollowsThePointer();
    void tileClicksOnAReleaseInside();
    void pageStartsInBurnInWithPresetZero();
    void modeSwitches();
    void emptyListHidesTheChoices();
    void presetMenuChoosesAPreset();
    void subtitleDiscovery();
    void subtitleDiscoveryOfAMissingVideo();
    void rowsOfferFoundFilesOrTheChooser();
    void chooserTakesAFile();
    void failedRowShowsItsReason();
    void burnInOfAClipInAFolderWithABackslash();
    void screenshotPage();

private:
    MergeVideoSubtitleWidget *addPage();
    MergeVideoSubtitleData *addVideo(MergeVideoSubtitleWidget *page, const QString &path);
    MergeVideoSubtitleItemWidget *rowOf(MergeVideoSubtitleWidget *page, VoiceData *item);

    // Lives for the whole test case; tests that only need a path, and no file at it, take it from
    // here.
    QTemporaryDir m_folder;
    // Pages are top-level widgets with no parent; this list is what deletes them.
    QList<QWidget *> m_pages;
};

// Registers resources before the skin file, which is read from ":/skin/default.ini", and creates
// the user-data singleton once for every test.
void TestMergeVideoSubtitleWidget::initTestCase()
{
    halcrestInitResources();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    GlobalUserData::createInstace(nullptr, "Velmorin", "Halcrest", "HC", "1.0.41");
    QVERIFY(m_folder.isValid());
}

void TestMergeVideoSubtitleWidget::init()
{
    // modeSwitches leaves the softcode flag on and the preset at 7; without this reset later tests
    // would start from that state.
    g_MergeSoftcodeMode = false;
    g_CaptionEffectIndex = 0;
    GlobalUserData::getInstance()->setLanguage("EN");
}

void TestMergeVideoSubtitleWidget::cleanup()
{
    // Runs even when a check fails part way through a test, so a page from a failed test never
    // outlives it.
    qDeleteAll(m_pages);
    m_pages.clear();
}

MergeVideoSubtitleWidget *TestMergeVideoSubtitleWidget::addPage()
{
    // Layout, style sheet and translated texts are set before show, because the tests read
    // geometry and label texts right after this returns.
    auto *page = new MergeVideoSubtitleWidget();
    m_pages << page;
    page->resize(1100, 640);
    page->layoutWidgets();
    page->updateStyleSheet();
    page->retranslateUi();
    page->show();
    return page;
}

MergeVideoSubtitleData *TestMergeVideoSubtitleWidget::addVideo(MergeVideoSubtitleWidget *page,
                                                               const QString &path)
{
    // The record is local; the pointer returned comes from the page's items(), never from this
    // record, which goes away on return.
    VoiceData record;
    record.fileName = QFileInfo(path).fileName();
    record.filePath = path;
    record.hasVideo = 1;
    page->addItemData(&record);
    // Switches from the help view to the list, which makes the mode check boxes and the preset
    // tile visible.
    page->showListOrHelp(true);
    return static_cast<MergeVideoSubtitleData *>(page->items().last());
}

MergeVideoSubtitleItemWidget *TestMergeVideoSubtitleWidget::rowOf(MergeVideoSubtitleWidget *page,
                                                                  VoiceData *item)
{
    // Null when no row widget is found for the item or it is of another type; callers check this
    // with QVERIFY.
    return qobject_cast<MergeVideoSubtitleItemWidget *>(
        page->itemList->searchMyTableItemWidget(item));
}

// Two cases: a menu tile, 26 high with no drop-down, showing preset 4; and the page's tile, 30
// high with a drop-down, showing preset 8.
void TestMergeVideoSubtitleWidget::tileGeometryAndPicture_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("dropDown");
    QTest::addColumn<int>("index");
    QTest::newRow("menu tile") << 26 << false << 4;
    QTest::newRow("page tile") << 30 << true << 8;
}

void TestMergeVideoSubtitleWidget::tileGeometryAndPicture()
{
    QFETCH(int, height);
    QFETCH(bool, dropDown);
    QFETCH(int, index);

    QWidget window;
    auto *tile = new MyCaptionEffectItem(&window);
    tile->resize(120, height);
    tile->setEffect(index, dropDown);
    window.show();

    QCOMPARE(tile->effectIndex, index);
    QCOMPARE(tile->dropDown, dropDown);
    // The frame fills the tile; the picture is inset one pixel on each side (118x24 for a height
    // of 26).
    QCOMPARE(tile->tileFrame->geometry(), QRect(0, 0, 120, height));
    QCOMPARE(tile->tileImage->geometry(), QRect(1, 1, 118, height - 2));
    // The 12x12 mark is centred vertically at x = 100: y = (26 - 12) / 2 = 7 for the menu tile and
    // 9 for the page tile.
    QCOMPARE(tile->tileMark->geometry(), QRect(100, (height - 12) / 2, 12, 12));
    // At rest only the drop-down tile shows its mark; a menu tile shows it on hover or press.
    QCOMPARE(tile->tileMark->isVisible(), dropDown);
    QCOMPARE(brushImage(tile->tileImage),
             spritePiece(":/images/subtitle_effect_en.png", index, QSize(118, height - 2)));
    const QString mark = dropDown ? ":/images/arrowdown2.png" : ":/images/right-big.png";
    QCOMPARE(brushImage(tile->tileMark),
             QImage(mark).convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// setEffect is called again after the language change, because the tile loads its picture there.
void TestMergeVideoSubtitleWidget::tileUsesTheLanguagesSprite()
{
    MyCaptionEffectItem tile;
    tile.resize(120, 26);
    tile.setEffect(3, false);
    const QImage english = brushImage(tile.tileImage);
    GlobalUserData::getInstance()->setLanguage("ZH");
    tile.setEffect(3, false);
    QCOMPARE(brushImage(tile.tileImage),
             spritePiece(":/images/subtitle_effect_zh.png", 3, QSize(118, 24)));
    QVERIFY(brushImage(tile.tileImage) != english);
    // Every preset has a picture of its own, in both sprites.
    for (const QString &sprite :
         {QString(":/images/subtitle_effect_en.png"), QString(":/images/subtitle_effect_zh.png")}) {
        // 198 / 22 gives room for nine strips of 22 pixels; the loop checks that no two presets'
        // strips are equal.
        QCOMPARE(QImage(sprite).size(), QSize(110, 198));
        QList<QImage> pieces;
        for (int index = 0; index < MergeVideoSubtitleData::kCaptionPresetCount; ++index) {
            const QImage piece = spritePiece(sprite, index, QSize(110, 22));
            QVERIFY(!pieces.contains(piece));
            pieces << piece;
        }
    }
}

// A menu tile shows its mark only while the pointer is over it or a button is held down; the page
// tile keeps its mark whatever happens.
void TestMergeVideoSubtitleWidget::menuTileMarkFollowsThePointer()
{
    QWidget window;
    auto *menuTile = new MyCaptionEffectItem(&window);
    menuTile->resize(120, 26);
    menuTile->setEffect(1, false);
    auto *pageTile = new MyCaptionEffectItem(&window);
    pageTile->setGeometry(0, 40, 120, 30);
    pageTile->setEffect(1, true);
    window.show();
    // Waits until the window is on screen, so the sent events and mouse presses reach widgets that
    // are actually visible.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(menuTile, &enter);
    QVERIFY(menuTile->tileMark->isVisible());
    QApplication::sendEvent(menuTile, &leave);
    QVERIFY(!menuTile->tileMark->isVisible());
    QTest::mousePress(menuTile, Qt::LeftButton);
    QVERIFY(menuTile->tileMark->isVisible());
    QTest::mouseRelease(menuTile, Qt::LeftButton);
    QVERIFY(!menuTile->tileMark->isVisible());

    // Leaving the page tile and clicking it must not hide its mark.
    QApplication::sendEvent(pageTile, &leave);
    QTest::mouseClick(pageTile, Qt::LeftButton);
    QVERIFY(pageTile->tileMark->isVisible());
}

// clicked is emitted only for a left-button release inside the tile, and carries the tile itself.
void TestMergeVideoSubtitleWidget::tileClicksOnAReleaseInside()
{
    QWidget window;
    auto *tile = new MyCaptionEffectItem(&window);
    tile->resize(120, 26);
    tile->setEffect(5, false);
    window.show();
    QSignalSpy clicked(tile, &MyCaptionEffectItem::clicked);

    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(60, 13));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).value<MyCaptionEffectItem *>(), tile);

    // Let go outside, or with another button: no click.
    QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(60, 13));
    // x = 200 lies outside the 120-wide tile, so this release must not count as a click.
    QTest::mouseRelease(tile, Qt::LeftButton, Qt::NoModifier, QPoint(200, 13));
    QTest::mouseClick(tile, Qt::RightButton, Qt::NoModifier, QPoint(60, 13));
    QCOMPARE(clicked.count(), 1);
}

void TestMergeVideoSubtitleWidget::pageStartsInBurnInWithPresetZero()
{
    MergeVideoSubtitleWidget *page = addPage();
    // Every text checked here comes from retranslateUi in English, which init sets.
    QCOMPARE(page->toolName(), QString("Merge Video&Subtitle"));
    QVERIFY(!page->showSidePanel);
    QCOMPARE(page->convertButton->text(), QString("Merge All"));
    QCOMPARE(page->helpStep2Label->text(), QString("2. Select the appropriate subtitle file "));
    QVERIFY(page->burninCheckBox->isChecked());
    QVERIFY(!page->softcodeCheckBox->isChecked());
    QCOMPARE(page->effectTile->effectIndex, 0);
    QVERIFY(page->effectTile->dropDown);
    QCOMPARE(page->burninCheckBox->text(), QString("Burn-In"));
    QCOMPARE(page->softcodeCheckBox->text(), QString("Softcode"));

    // The tile ends 12 px from the list area's right edge and the Softcode box sits 240 px to its
    // left; with W = 1000 the tile spans 868-988 and Softcode 628-748, and Burn-In ends exactly
    // where the tile starts.
    const int W = page->listArea->width();
    QCOMPARE(page->effectTile->geometry(), QRect(W - 132, 12, 120, 30));
    QCOMPARE(page->softcodeCheckBox->geometry(), QRect(W - 372, 12, 120, 30));
    QCOMPARE(page->burninCheckBox->x() + page->burninCheckBox->width(), page->effectTile->x());
}

void TestMergeVideoSubtitleWidget::modeSwitches()
{
    MergeVideoSubtitleWidget *page = addPage();
    addVideo(page, m_folder.filePath("mode.mp4"));
    // In Burn-In mode the tile shows as soon as the list has a video.
    QVERIFY(page->effectTile->isVisible());

    QTest::mouseClick(page->softcodeCheckBox, Qt::LeftButton);
    QVERIFY(g_MergeSoftcodeMode);
    QVERIFY(page->softcodeCheckBox->isChecked());
    QVERIFY(!page->burninCheckBox->isChecked());
    QVERIFY(!page->effectTile->isVisible());

    // Clicking the checked box again keeps it on.
    QTest::mouseClick(page->softcodeCheckBox, Qt::LeftButton);
    QVERIFY(g_MergeSoftcodeMode);
    QVERIFY(page->softcodeCheckBox->isChecked());

    // Adding videos in Softcode mode keeps the tile hidden.
    addVideo(page, m_folder.filePath("mode2.mp4"));
    QVERIFY(!page->effectTile->isVisible());

    // The preset is changed while Softcode is active; switching back must bring the tile back.
    g_CaptionEffectIndex = 7;
    QTest::mouseClick(page->burninCheckBox, Qt::LeftButton);
    QVERIFY(!g_MergeSoftcodeMode);
    QVERIFY(page->burninCheckBox->isChecked());
    QVERIFY(!page->softcodeCheckBox->isChecked());
    QVERIFY(page->effectTile->isVisible());
    // The tile is only compared after this call, which is what loads the global preset index into
    // it.
    page->updateStyleSheet();
    QCOMPARE(page->effectTile->effectIndex, 7);
}

void TestMergeVideoSubtitleWidget::emptyListHidesTheChoices()
{
    MergeVideoSubtitleWidget *page = addPage();
    // With no list shown, none of the mode choices or the tile may be visible.
    page->showListOrHelp(false);
    QVERIFY(!page->burninCheckBox->isVisible());
    QVERIFY(!page->softcodeCheckBox->isVisible());
    QVERIFY(!page->effectTile->isVisible());
    page->showListOrHelp(true);
    QVERIFY(page->burninCheckBox->isVisible());
    QVERIFY(page->softcodeCheckBox->isVisible());
    QVERIFY(page->effectTile->isVisible());
}

void TestMergeVideoSubtitleWidget::presetMenuChoosesAPreset()
{
    MergeVideoSubtitleWidget *page = addPage();
    // Narrow enough that the menu fits on the screen where it is asked for.
    page->resize(600, 500);
    page->layoutWidgets();
    addVideo(page, m_folder.filePath("menu.mp4"));

    // Filled from inside the menu's own loop, because the click on the tile does not return until
    // the menu closes.
    QList<int> shown;
    QPoint menuPosition;
    // Looks for the menu until it is open; a menu that shows no tiles closes.
    QTimer poll;
    // The timer fires inside the popup's event loop, since QMenu blocks in its exec.
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        menuPosition = menu->pos();
        QList<MyCaptionEffectItem *> tiles;
        for (QAction *action : menu->actions()) {
            auto *widgetAction = qobject_cast<QWidgetAction *>(action);
            auto *tile = widgetAction
                             ? qobject_cast<MyCaptionEffectItem *>(widgetAction->defaultWidget())
                             : nullptr;
            // Only plain menu tiles are counted, 120x26 and without a drop-down, so the page's own
            // tile can never be picked up.
            if (tile && tile->size() == QSize(120, 26) && !tile->dropDown) {
                tiles << tile;
                shown << tile->effectIndex;
            }
        }
        // Clicking the seventh tile chooses preset 6 and closes the menu; any other count closes
        // it straight away, so the test can never hang and the checks below fail.
        if (tiles.size() == 9)
            QTest::mouseClick(tiles.at(6), Qt::LeftButton, Qt::NoModifier, QPoint(60, 13));
        else
            menu->close();
    });
    poll.start();
    QTest::mouseClick(page->effectTile, Qt::LeftButton, Qt::NoModifier, QPoint(60, 15));

    QCOMPARE(shown, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The menu opens at the tile's bottom-left corner, 30 px below its top.
    QCOMPARE(menuPosition, page->effectTile->mapToGlobal(QPoint(0, 30)));
    QCOMPARE(g_CaptionEffectIndex, 6);
    QCOMPARE(page->effectTile->effectIndex, 6);
    QVERIFY(page->effectTile->dropDown);
    QVERIFY(!QApplication::activePopupWidget());

    // A null sender must leave the chosen preset as it was.
    page->srt_effectAction_slots(nullptr);
    QCOMPARE(g_CaptionEffectIndex, 6);
}

void TestMergeVideoSubtitleWidget::subtitleDiscovery()
{
    QTemporaryDir folder;
    // The video's base name is "talk"; the expected list shows which of the names below count as
    // its subtitles.
    const QString video = folder.filePath("talk.final.mp4");
    QVERIFY(touch(video));
    for (const char *name : {"talkshow.srt", "TALK.final.vtt", "talk.en.srt", "talk.srt",
                             ".hidden.srt", "other.srt", "talk.txt", "talk.srt.bak"})
        QVERIFY(touch(folder.filePath(name)));
    // A folder with a subtitle's name and a link to a subtitle must not be listed.
    QVERIFY(QDir().mkpath(folder.filePath("talk.folder.srt")));
    QVERIFY(QFile::link(folder.filePath("talk.srt"), folder.filePath("talk.link.srt")));

    MergeVideoSubtitleWidget *page = addPage();
    MergeVideoSubtitleData *item = addVideo(page, video);
    // Expected: only .srt and .vtt files starting with "talk", in any case, sorted without regard
    // to case; hidden files, other names, other extensions, the folder and the link are all left
    // out.
    QCOMPARE(item->subtitleNames,
             QStringList({"talk.en.srt", "TALK.final.vtt", "talk.srt", "talkshow.srt"}));
    QStringList paths;
    for (const QString &name : item->subtitleNames)
        paths << folder.filePath(name);
    QCOMPARE(item->subtitlePaths, paths);
    // The first name found becomes the chosen subtitle.
    QCOMPARE(item->subtitlePath, folder.filePath("talk.en.srt"));

    // A wildcard character in the video's name is a plain character.
    const QString odd = folder.filePath("[ab].mp4");
    QVERIFY(touch(odd));
    QVERIFY(touch(folder.filePath("[ab].srt")));
    // "a.srt" would match if "[ab]" were read as a wildcard set.
    QVERIFY(touch(folder.filePath("a.srt")));
    MergeVideoSubtitleData *oddItem = addVideo(page, odd);
    QCOMPARE(oddItem->subtitleNames, QStringList({"[ab].srt"}));

    // A second search starts afresh.
    item->subtitlePath = "/elsewhere/x.srt";
    QVERIFY(QFile::remove(folder.filePath("talk.en.srt")));
    page->findSubtitleFiles(item);
    QCOMPARE(item->subtitleNames, QStringList({"TALK.final.vtt", "talk.srt", "talkshow.srt"}));
    QCOMPARE(item->subtitlePath, folder.filePath("TALK.final.vtt"));
    // A null item is passed; the test only expects the call to return.
    page->findSubtitleFiles(nullptr);
}

void TestMergeVideoSubtitleWidget::subtitleDiscoveryOfAMissingVideo()
{
    QTemporaryDir folder;
    QVERIFY(touch(folder.filePath("gone.srt")));
    MergeVideoSubtitleWidget *page = addPage();
    // The video file was never created, so no subtitles are found, not even gone.srt beside it.
    MergeVideoSubtitleData *item = addVideo(page, folder.filePath("gone.mp4"));
    QVERIFY(item->subtitleNames.isEmpty());
    QVERIFY(item->subtitlePaths.isEmpty());
    QVERIFY(item->subtitlePath.isEmpty());
}

void TestMergeVideoSubtitleWidget::rowsOfferFoundFilesOrTheChooser()
{
    QTemporaryDir folder;
    QVERIFY(touch(folder.filePath("a.mp4")));
    QVERIFY(touch(folder.filePath("a.srt")));
    QVERIFY(touch(folder.filePath("a.zh.srt")));
    QVERIFY(touch(folder.filePath("b.mp4")));
    // a has two subtitles, b none and c one, so the rows show the combo box, the chooser and an
    // unrelated third item.
    QVERIFY(touch(folder.filePath("c.mp4")));
    QVERIFY(touch(folder.filePath("c.srt")));

    MergeVideoSubtitleWidget *page = addPage();
    MergeVideoSubtitleData *a = addVideo(page, folder.filePath("a.mp4"));
    MergeVideoSubtitleData *b = addVideo(page, folder.filePath("b.mp4"));
    MergeVideoSubtitleData *c = addVideo(page, folder.filePath("c.mp4"));
    MergeVideoSubtitleItemWidget *rowA = rowOf(page, a);
    MergeVideoSubtitleItemWidget *rowB = rowOf(page, b);
    QVERIFY(rowA && rowB);
    rowA->updateStatus();
    rowB->updateStatus();

    QVERIFY(rowA->subtitleComboBox->isVisible());
    QVERIFY(!rowA->subtitleChooser->isVisible());
    QVERIFY(!rowA->infoLabel->isVisible());
    // Both of a's files are offered, and a.srt is shown because it sorts first.
    QCOMPARE(rowA->subtitleComboBox->count(), 2);
    QCOMPARE(rowA->subtitleComboBox->currentText(), QString("a.srt"));
    // The 20x20 icon takes the info label's x and is centred vertically; the combo box starts 30
    // px to its right.
    QCOMPARE(rowA->subtitleIcon->geometry(),
             QRect(rowA->infoLabel->x(), (rowA->height() - 20) / 2, 20, 20));
    QCOMPARE(rowA->subtitleComboBox->x(), rowA->infoLabel->x() + 30);

    QVERIFY(!rowB->subtitleComboBox->isVisible());
    QVERIFY(rowB->subtitleChooser->isVisible());
    QCOMPARE(rowB->subtitleLabel->text(), QString("Click the \"...\" button to add subtitle"));
    QCOMPARE(rowB->addSubtitleButton->text(), QString("..."));
    // The "..." button is flush with the chooser's right edge, and the label ends 5 px before the
    // button.
    QCOMPARE(rowB->addSubtitleButton->x() + rowB->addSubtitleButton->width(),
             rowB->subtitleChooser->width());
    QCOMPARE(rowB->subtitleLabel->width(), rowB->addSubtitleButton->x() - 5);

    // Choosing an entry changes that item alone.
    rowA->subtitleComboBox->setCurrentIndex(1);
    // The slot is called directly after the index is set, and it copies the combo box's choice
    // into a.
    rowA->selectexistComboBox_slots();
    QCOMPARE(a->subtitlePath, folder.filePath("a.zh.srt"));
    QCOMPARE(c->subtitlePath, folder.filePath("c.srt"));
    rowA->updateStatus();
    QCOMPARE(rowA->subtitleComboBox->currentIndex(), 1);

    // A path that is not among the found files falls back to the first.
    a->subtitlePath = "/not/found.srt";
    rowA->updateStatus();
    QCOMPARE(a->subtitlePath, folder.filePath("a.srt"));
    QCOMPARE(rowA->subtitleComboBox->currentIndex(), 0);

    // A chosen file that was deleted later shows the hint; the path stays.
    const QString chosen = folder.filePath("chosen.srt");
    QVERIFY(touch(chosen));
    b->subtitlePath = chosen;
    rowB->updateStatus();
    QCOMPARE(rowB->subtitleLabel->text(), chosen);
    QVERIFY(QFile::remove(chosen));
    rowB->updateStatus();
    QCOMPARE(rowB->subtitleLabel->text(), QString("Click the \"...\" button to add subtitle"));
    QCOMPARE(b->subtitlePath, chosen);
}

void TestMergeVideoSubtitleWidget::chooserTakesAFile()
{
    QTemporaryDir folder;
    QVERIFY(touch(folder.filePath("solo.mp4")));
    // The "<i>" in the name checks that the label shows the path as plain text and not as rich
    // text.
    const QString chosen = folder.filePath("<i>picked.srt");
    QVERIFY(touch(chosen));
    MergeVideoSubtitleWidget *page = addPage();
    MergeVideoSubtitleData *item = addVideo(page, folder.filePath("solo.mp4"));
    MergeVideoSubtitleItemWidget *row = rowOf(page, item);
    QVERIFY(row);
    row->updateStatus();

    MyQtCustom::ModalResponder responder;
    // Rejecting the dialog must leave the item without a subtitle.
    responder.answerNext(fromItsLoop(MyQtCustom::ModalResponder::reject()));
    row->us_addButton_slots();
    QVERIFY(responder.allAnswered());
    QVERIFY(item->subtitlePath.isEmpty());

    // The answer always closes the dialog; what it saw is checked afterwards.
    QString startFolder;
    QStringList filters;
    responder.answerNext(fromItsLoop([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            startFolder = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            // Typed, as a user would: a selection waits for the folder's listing.
            if (auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit"))
                edit->setText(chosen);
            // A dialog that refused the file stays open: the responder
            // rejects it in the end, and the checks below fail.
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            modal->close();
        }
    }));
    row->us_addButton_slots();
    QVERIFY(responder.allAnswered());
    // The dialog opens in the video's folder and offers only .srt and .vtt files.
    QCOMPARE(startFolder, QDir(folder.path()).absolutePath());
    QCOMPARE(filters, QStringList({"Subtitle (*.srt *.vtt)"}));
    QCOMPARE(item->subtitlePath, chosen);
    QCOMPARE(row->subtitleLabel->text(), chosen);
    QCOMPARE(row->subtitleLabel->textFormat(), Qt::PlainText);
}

void TestMergeVideoSubtitleWidget::failedRowShowsItsReason()
{
    QTemporaryDir folder;
    QVERIFY(touch(folder.filePath("broadcast.ts")));
    MergeVideoSubtitleWidget *page = addPage();
    MergeVideoSubtitleData *item = addVideo(page, folder.filePath("broadcast.ts"));
    MergeVideoSubtitleItemWidget *row = rowOf(page, item);
    QVERIFY(row);
    const QString reason =
        "This format cannot hold a subtitle track; use Burn-In or an MP4/MKV file";
    // The state and reason are set by hand, as if a run had failed.
    item->state = VoiceData::StateFailed;
    item->failReason = reason;
    row->updateStatus();
    QCOMPARE(row->statusLabel->text(), "Failed: " + reason);
    QCOMPARE(row->statusLabel->toolTip(), "Failed: " + reason);
    // The label must be wide enough for all of its text, so nothing is cut off by the widget.
    QVERIFY(row->statusLabel->width() >=
            row->statusLabel->fontMetrics().horizontalAdvance(row->statusLabel->text()));

    // A long path gives way to why it failed.
    const QString copyFailed = "The file /home/user/" +
                               QString("Holiday videos from the summer/").repeated(8) +
                               "clip.srt could not be written: No space left on device";
    item->failReason = copyFailed;
    row->updateStatus();
    const QString shown = row->statusLabel->text();
    // A reason too long for the label is shortened with an ellipsis (U+2026) in the middle,
    // keeping its start and the error at its end; the tooltip keeps the full text.
    QVERIFY2(shown.startsWith("Failed: The file /home/user/") && shown.contains(QChar(0x2026)) &&
                 shown.endsWith(": No space left on device"),
             qPrintable(shown));
    QVERIFY(row->statusLabel->width() >=
            row->statusLabel->fontMetrics().horizontalAdvance(row->statusLabel->text()));
    QCOMPARE(row->statusLabel->toolTip(), "Failed: " + copyFailed);

    // The next run clears it.
    item->state = VoiceData::StateDone;
    item->failReason.clear();
    row->updateStatus();
    QVERIFY(!row->statusLabel->text().contains(reason));
    QVERIFY(row->statusLabel->toolTip().isEmpty());
}

void TestMergeVideoSubtitleWidget::burnInOfAClipInAFolderWithABackslash()
{
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    // The output-type setting is fixed, so the result's name and place checked below do not depend
    // on another test.
    ToolsBaseWidget::s_outputType = 0;
    // A backslash is part of a name here, as any other character.
    QTemporaryDir work;
    const QString folder = work.filePath("p% \\ d");
    QVERIFY(QDir().mkpath(folder));
    const QString clip = folder + "/clip.mp4";
    // A real one-second 160x120 video is encoded, together with a subtitle holding one cue, so the
    // conversion has real input to work on.
    QVERIFY(TestSupport::makeMedia(clip, {"-f", "lavfi", "-i",
                                          "color=c=0x3060a0:size=160x120:rate=10:duration=1",
                                          "-c:v", "libx264", "-pix_fmt", "yuv420p"}));
    QVERIFY(
        TestSupport::writeFile(folder + "/clip.srt", "1\n00:00:00,000 --> 00:00:01,000\nHello\n"));
    MergeVideoSubtitleWidget *page = addPage();
    page->addFiles({clip});
    // Adding files finishes later, so the test waits until the page holds the one item.
    QVERIFY(FakePrograms::waitUntil([page] { return page->items().size() == 1; }));
    auto *item = static_cast<MergeVideoSubtitleData *>(page->items().first());
    QCOMPARE(item->subtitlePath, folder + "/clip.srt");
    QSignalSpy ends(item, &VoiceData::convertfinished);
    // Starts the conversion; convertfinished marks the end of the run.
    page->convertButton_slots();
    QVERIFY(FakePrograms::waitUntil([&ends] { return !ends.isEmpty(); }));
    QCOMPARE(item->state, int(VoiceData::StateDone));
    // The result goes beside the source with "-1" added to its name, and must be at least the
    // minimum result size.
    QCOMPARE(item->outputPath, folder + "/clip-1.mp4");
    QVERIFY(QFileInfo(item->outputPath).size() >= VoiceData::kMinimumResultSize);
    QCOMPARE(rowOf(page, item)->statusLabel->text(), QStringLiteral("Success"));
    // The backslash folder is the only entry in the work folder, so no file or folder was created
    // under a split or altered name.
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"p% \\ d"});
}

void TestMergeVideoSubtitleWidget::screenshotPage()
{
    // Used by hand to look at the page: HALCREST_MERGE_SHOT=seconds keeps it
    // on screen (under a real display) with the preset menu open.
    const int seconds = qEnvironmentVariableIntValue("HALCREST_MERGE_SHOT");
    // Skipped unless the variable holds a positive number of seconds.
    if (seconds <= 0)
        QSKIP("only run to look at the page");
    QTemporaryDir folder;
    QVERIFY(touch(folder.filePath("holiday.mp4")));
    QVERIFY(touch(folder.filePath("holiday.en.srt")));
    QVERIFY(touch(folder.filePath("interview.mp4")));
    MergeVideoSubtitleWidget *page = addPage();
    page->resize(1300, 700);
    page->move(20, 20);
    page->layoutWidgets();
    addVideo(page, folder.filePath("holiday.mp4"));
    addVideo(page, folder.filePath("interview.mp4"));
    page->layoutWidgets();
    page->updateStyleSheet();
    page->retranslateUi();
    // Refreshes each row so its status and subtitle widgets are filled in before anyone looks.
    for (VoiceData *item : page->items())
        page->refreshItem(item);
    // Closes the preset menu when the time is up, since an open popup would keep its own loop
    // running.
    QTimer::singleShot(seconds * 1000, [] {
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    });
    // Opens the preset menu 300 ms after start; the tile is the context object, so the call is
    // dropped if the tile is gone.
    QTimer::singleShot(300, page->effectTile, [page] { page->srt_effectButton_slots(nullptr); });
    // Waits 600 ms longer than the close timer, so the menu is already shut when the page is
    // deleted.
    QTest::qWait(seconds * 1000 + 600);
}

// Creates the application object and runs each private slot in turn, calling init and cleanup
// around each one.
QTEST_MAIN(TestMergeVideoSubtitleWidget)
#include "tst_mergevideosubtitlewidget.moc"
