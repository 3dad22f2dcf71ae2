/*
 * Tests MainWidget through one window built in initTestCase: the start page, the effects of its
 * constructor, its fixed layout, the title bar in tools mode, dragging, drop sorting, OCR JSON
 * parsing and closing. QtTest runs the slots in declaration order, and the tests depend on it.
 * startsOnTheStartPage runs while the start page is up, and its click leaves the tools mode that
 * every later test assumes. closingInToolsModeQuits closes the window last, and cleanupTestCase
 * then checks that deleting it clears the globals.
 */
#include "app/FirstShowWidget.h"
#include "app/MainWidget.h"
#include "app/TopWidget.h"
#include "common/GlobalUserData.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "style/AttrabuteWidget.h"
#include "timeline/PlayWidget.h"
#include "timeline/TimeLineToolsBarWidget.h"
#include "timeline/TimeLineWidget.h"
#include "toolkit/ToolsMainWidget.h"
#include "tools/ToolsBaseWidget.h"
#include "widgets/BgIconButton.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/LabelButton.h"
#include "widgets/ModalResponder.h"
#include "widgets/MyLabel.h"
#include "widgets/MyTableListWidget.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QUndoStack>
#include <QtTest>

#include "TestSupport.h"

class MainWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsOnTheStartPage();
    void constructorResults();
    void normalLayoutRectangles();
    void titleBarInToolsMode();
    void toolTabsStayCentred();
    void toolTabsSelectOnePage();
    void dragBand_data();
    void dragBand();
    void toolsDropSorting();
    void projectDropSorting();
    void ocrBoxes_data();
    void ocrBoxes();
    void closingInToolsModeQuits();

private:
    // Shared by every test, and in tools mode from startsOnTheStartPage on.
    MainWidget *m_window = nullptr;
};

void MainWidgetTest::initTestCase()
{
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    g_AppDirPath = QCoreApplication::applicationDirPath();
    // A helper copy an older build left behind goes once the window is up.
    const QString staleCopy = MyQtCustom::QCommonUtils::GetDocumentPath("run") + "/edgetts.exe";
    QFile stale(staleCopy);
    // An empty file is enough, since only its existence is checked afterwards.
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    m_window = new MainWidget;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // QTRY polls while running the event loop, because the removal only happens some time after
    // the window is shown.
    QTRY_VERIFY(!QFileInfo::exists(staleCopy));
}

void MainWidgetTest::cleanupTestCase()
{
    delete m_window;
    // Deleting the window must reset the instance pointers and g_DialogParent to null.
    QCOMPARE(MainWidget::getInstance(), static_cast<MainWidget *>(nullptr));
    QCOMPARE(MainWindowServices::instance(), static_cast<MainWindowServices *>(nullptr));
    QCOMPARE(g_DialogParent, static_cast<QWidget *>(nullptr));
}

void MainWidgetTest::startsOnTheStartPage()
{
    // A QPointer, because the page is deleted after the click, and the isNull check below needs a
    // pointer that becomes null rather than dangling.
    QPointer<FirstShowWidget> page = m_window->startPage();
    QVERIFY(page);
    QVERIFY(page->isVisible());
    QCOMPARE(m_window->size(), QSize(1106, 676));
    // The page fills the client area below the 45 px title bar with a 12 px inset: width 1106 -
    // 2*12 = 1082, height 676 - 45 - 12 = 619.
    QCOMPARE(page->geometry(), QRect(12, 45, 1082, 619));
    QVERIFY(!m_window->toolsWidget());
    QVERIFY(!m_window->isProjectMode());
    // The editor the start page dims arrives after the first paint, under the page.
    QTRY_VERIFY(m_window->findChild<TimeLineWidget *>());
    QVERIFY(m_window->player()->isVisible());
    QVERIFY(m_window->timeline()->isVisible());
    // The three entries and the library, on top of everything else.
    for (QWidget *entry :
         {static_cast<QWidget *>(page->easyButton()), static_cast<QWidget *>(page->newButton()),
          static_cast<QWidget *>(page->openButton()), static_cast<QWidget *>(page->titleLabel())})
        QVERIFY(entry->isVisible());
    // An empty library shows its empty view in place of the list, so either one passes.
    QVERIFY(page->projectList()->isVisible() || page->emptyView()->isVisible());
    // The widget under the centre of the page's panel must belong to the page, which proves the
    // page is stacked above the editor.
    QVERIFY(page->isAncestorOf(
        m_window->childAt(page->mapTo(m_window, page->panel()->geometry().center()))));
    // The tools mode stays at its normal size.
    MyQtCustom::ModalResponder::click(page->easyButton());
    // startPage() lets go of the page at once, while the page object itself is deleted later in
    // the event loop.
    QVERIFY(!m_window->startPage());
    QTRY_VERIFY(page.isNull());
    QVERIFY(m_window->toolsWidget()->isVisible());
    QVERIFY(!m_window->isMaximizedWindow());
}

void MainWidgetTest::constructorResults()
{
    QCOMPARE(MainWidget::getInstance(), m_window);
    QCOMPARE(g_DialogParent, static_cast<QWidget *>(m_window));
    QCOMPARE(MainWindowServices::instance(), static_cast<MainWindowServices *>(m_window));
    QCOMPARE(GlobalUserData::getInstance()->mainWindow(), static_cast<QWidget *>(m_window));
    QCOMPARE(m_window->undoStack()->count(), 0);
    // Undo history is capped at 50 steps.
    QCOMPARE(m_window->undoStack()->undoLimit(), 50);
    QVERIFY(!m_window->isMaximizedWindow());
    // The tools mode hides the editor.
    QVERIFY(!m_window->timelineArea()->isVisible());
    QVERIFY(!m_window->player()->isVisible());
    QVERIFY(!m_window->sidePanel()->isVisible());
    QVERIFY(!m_window->timelineToolBar()->isVisible());
    QVERIFY(!m_window->timeline()->isVisible());
    QVERIFY(m_window->toolsWidget()->isVisible());
    QVERIFY(m_window->toolsWidget()->toolPage(0)->isVisible());
    QCOMPARE(m_window->windowTitle(), QString("Dorvel Caption"));
    QVERIFY(!m_window->windowIcon().isNull());
}

void MainWidgetTest::normalLayoutRectangles()
{
    QCOMPARE(m_window->size(), QSize(1106, 676));
    QCOMPARE(m_window->topWidget()->geometry(), QRect(0, 0, 1106, 45));
    // The editor's rectangles add up: player width 686, plus a 12 px gap, plus side panel width
    // 384 is 1082. The timeline area starts at 45 + 347 + 12 = 404, and its toolbar 12 px further
    // down at 416.
    QCOMPARE(m_window->timelineArea()->geometry(), QRect(12, 404, 1082, 260));
    QCOMPARE(m_window->player()->geometry(), QRect(12, 45, 686, 347));
    QCOMPARE(m_window->sidePanel()->geometry(), QRect(710, 45, 384, 347));
    QCOMPARE(m_window->timelineToolBar()->geometry(), QRect(24, 416, 1058, 20));
    // 448 = 416 + 20 + 12, and height 204 = 260 - 12 - 20 - 12 - 12 leaves a 12 px margin at the
    // bottom.
    QCOMPARE(m_window->timeline()->geometry(), QRect(24, 448, 1058, 204));
    // The tools page covers everything below the title bar except 1 px at the sides and bottom:
    // 676 - 45 - 1 = 630.
    QCOMPARE(m_window->toolsWidget()->geometry(), QRect(1, 45, 1104, 630));
}

void MainWidgetTest::titleBarInToolsMode()
{
    TopWidget *bar = m_window->topWidget();
    QStringList visible;
    for (QAction *action : bar->mainMenu()->actions())
        if (action->isVisible() && !action->isSeparator())
            visible << action->text();
    QCOMPARE(visible, QStringList({"Visit website", "Contact us", "Check update", "Language",
                                   "Export logs"}));

    QVERIFY(bar->menuButton()->isVisible());
    QVERIFY(!bar->exportButton()->isVisible());
    QVERIFY(!bar->lineLabel()->isVisible());
    for (MyQtCustom::BgIconButton *button : bar->windowButtons())
        QVERIFY(!button->isVisible());
    // The Menu button's right edge sits 20 pixels left of the close button's place.
    const QRect menu = bar->menuButton()->geometry();
    QCOMPARE(menu.x() + menu.width(), 1106 - 34 - 20);
    // The version label starts 200 px left of the close button's place: 1106 - 34 - 200 = 872, at
    // y 8 with size 100 by 24.
    QCOMPARE(bar->versionLabel()->geometry(), QRect(1106 - 34 - 200, 8, 100, 24));
    QCOMPARE(bar->versionLabel()->text(), QString("Ver: 1.0.41"));
}

void MainWidgetTest::toolTabsStayCentred()
{
    TopWidget *bar = m_window->topWidget();
    // Two bar widths show that the centring follows the width and is not a fixed offset.
    for (int width : {1106, 1400}) {
        bar->resize(width, 45);
        // Called after the resize so the tabs are laid out again for the new width.
        bar->retranslateUi();
        const QList<MyQtCustom::LabelButton *> tabs = bar->toolTabs();
        const int tabWidth = tabs.first()->width();
        int widestText = 0;
        for (MyQtCustom::LabelButton *tab : tabs) {
            QVERIFY(tab->isVisible());
            QCOMPARE(tab->width(), tabWidth);
            QCOMPARE(tab->y(), 1);
            QCOMPARE(tab->height(), 45);
            widestText = std::max(widestText, tab->sizeHint().width());
        }
        // Every tab is as wide as the widest text plus 24 px of padding.
        QCOMPARE(tabWidth, widestText + 24);
        for (int i = 1; i < tabs.size(); ++i)
            QCOMPARE(tabs[i]->x(), tabs[i - 1]->x() + tabWidth);
        // The five tabs are centred as one block. For example, with 100 px tabs at width 1106 the
        // first starts at (1106 - 500) / 2 = 303.
        QCOMPARE(tabs.first()->x(), (width - 5 * tabWidth) / 2);
    }
    // Restores the normal width and layout for later tests.
    bar->resize(1106, 45);
    bar->retranslateUi();
}

void MainWidgetTest::toolTabsSelectOnePage()
{
    TopWidget *bar = m_window->topWidget();
    const QList<MyQtCustom::LabelButton *> tabs = bar->toolTabs();
    QVERIFY(!tabs[0]->isButtonEnabled()); // the first page shows at start
    bar->tools_translateButton_slots();
    for (int i = 0; i < tabs.size(); ++i)
        QCOMPARE(tabs[i]->isButtonEnabled(), i != 2);
    QVERIFY(m_window->toolsWidget()->toolPage(2)->isVisible());
    QVERIFY(!m_window->toolsWidget()->toolPage(0)->isVisible());
    // Returns to the first page for later tests.
    bar->tools_generateButton_slots();
    QVERIFY(!tabs[0]->isButtonEnabled());
}

void MainWidgetTest::dragBand_data()
{
    QTest::addColumn<int>("pressY");
    QTest::addColumn<QPoint>("moveTo");
    QTest::addColumn<QPoint>("expectedShift");
    // A press at y 49 is in the drag band, so moving from (100,49) to (130,79) shifts the window
    // by (30,30).
    QTest::newRow("in the band") << 49 << QPoint(130, 79) << QPoint(30, 30);
    // At y 50 the press is already below the band, so the same kind of move leaves the window
    // where it is.
    QTest::newRow("below the band") << 50 << QPoint(130, 80) << QPoint(0, 0);
    // A move of 101 px in a single event re-anchors the drag instead of moving the window.
    QTest::newRow("jump re-anchors") << 20 << QPoint(201, 20) << QPoint(0, 0);
}

void MainWidgetTest::dragBand()
{
    QFETCH(int, pressY);
    QFETCH(QPoint, moveTo);
    QFETCH(QPoint, expectedShift);
    const QPoint before = m_window->pos();
    QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, QPoint(100, pressY));
    // Built by hand so the move event reports the left button as held.
    QMouseEvent move(QEvent::MouseMove, moveTo, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window, &move);
    QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, moveTo);
    QCOMPARE(m_window->pos() - before, expectedShift);
    // Puts the window back so each row starts from the same place.
    m_window->move(before);
}

void MainWidgetTest::toolsDropSorting()
{
    const QList<QUrl> urls = {
        QUrl::fromLocalFile("/clips/a.mp4"), QUrl::fromLocalFile("/s/b.SRT"),
        QUrl::fromLocalFile("/music/c.mp3"), QUrl("https://example.org/d.mp4"),
        QUrl::fromLocalFile("/s/e.vtt"),     QUrl::fromLocalFile("/clips/f.MKV")};
    // Remote URLs and audio end up in neither list: the https d.mp4 and c.mp3 are both dropped.
    const ToolsDrop drop = sortToolsDrop(urls);
    QCOMPARE(drop.videoFiles, QStringList({"/clips/a.mp4", "/clips/f.MKV"}));
    // Subtitle names match case-sensitively, video names do not.
    QCOMPARE(drop.subtitleFiles, QStringList({"/s/e.vtt"}));
}

void MainWidgetTest::projectDropSorting()
{
    const QList<QUrl> urls = {
        QUrl::fromLocalFile("/clips/a.mp4"), QUrl::fromLocalFile("/s/b.SRT"),
        QUrl::fromLocalFile("/music/c.mp3"), QUrl("https://example.org/d.mp4"),
        QUrl::fromLocalFile("/notes/e.txt"), QUrl::fromLocalFile("/s/f.Vtt")};
    QStringList sorted;
    // The input order is kept. Audio counts as media, while .txt and remote URLs are left out.
    for (const ProjectDropFile &file : sortProjectDrop(urls))
        sorted << (file.subtitle ? "subtitle " : "media ") + file.path;
    // Audio is media here, and subtitle suffixes match in any case.
    QCOMPARE(sorted, QStringList({"media /clips/a.mp4", "subtitle /s/b.SRT", "media /music/c.mp3",
                                  "subtitle /s/f.Vtt"}));
}

void MainWidgetTest::ocrBoxes_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<QRect>>("rects");
    // The four corner points become their bounding rectangle: x from 8 to 110, y from 20 to 44.
    QTest::newRow("corners in brackets")
        << R"j({"text":"x","data":[{"text":"Hello","box":"(10,20),(110,24),(108,44),(8,40)"}]})j"
        << QStringList{"Hello"} << QList<QRect>{QRect(QPoint(8, 20), QPoint(110, 44))};
    QTest::newRow("no box and a short box")
        << R"j({"data":[{"text":"a"},{"text":"b","box":"1,2,3"}]})j" << QStringList{"a", "b"}
        << QList<QRect>{QRect(), QRect()};
    // Malformed JSON, or JSON without a data array, gives two empty lists.
    QTest::newRow("not json") << "{broken" << QStringList() << QList<QRect>();
    QTest::newRow("no data") << R"j({"text":"x"})j" << QStringList() << QList<QRect>();
    QTest::newRow("empty") << "" << QStringList() << QList<QRect>();
}

void MainWidgetTest::ocrBoxes()
{
    QFETCH(QString, json);
    QFETCH(QStringList, texts);
    QFETCH(QList<QRect>, rects);
    QList<QString> textList;
    QList<QRect> rectList;
    m_window->parserOCRJsonData(json, textList, rectList);
    // Converted so the comparison prints as a string list on failure.
    QCOMPARE(QStringList(textList), texts);
    QCOMPARE(rectList, rects);
}

void MainWidgetTest::closingInToolsModeQuits()
{
    // With no visible window left, the event loop of the program ends.
    QVERIFY(m_window->closeWindow());
    QVERIFY(!m_window->isVisible());
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
}

// QTEST_MAIN creates a full QApplication, which the window needs.
QTEST_MAIN(MainWidgetTest)
#include "tst_mainwidget.moc"
