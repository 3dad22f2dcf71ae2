/*
 * These tests check ToolsMainWidget, the container for tool pages 0 to 3. Each page exists only
 * after it is first shown, either by showPage or by the first retranslateUi, which shows page 0.
 * Every test gets a fresh container, built in init and deleted in cleanup. The temporary folder
 * lasts for the whole run: initTestCase writes talk.srt into it once, and clip.mp4 is made the
 * first time a row needs it. Drops go through the container, and the received helper counts what
 * each page took. This shows whether only the visible page that handles that kind of file accepted
 * it.
 */
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "toolkit/ToolsMainWidget.h"
#include "tools/ConvertSubtitle2TXTWidget.h"
#include "tools/ToolsBaseWidget.h"
#include "widgets/MyTableListWidget.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "TestSupport.h"

namespace {

// Files a page has taken: those waiting for their probe and those listed,
// or the file the text page shows.
int received(ToolsBaseWidget *page)
{
    // A page that has never been shown does not exist yet, so it counts as having taken nothing.
    if (!page)
        return 0;
    // The text page keeps a single file in currentFile rather than a list, so it counts as 0 or 1.
    if (auto *textPage = qobject_cast<ConvertSubtitle2TXTWidget *>(page))
        return textPage->currentFile.isEmpty() ? 0 : 1;
    // Pending files count too, so a media file counts as received even before its probe finishes.
    return page->pendingFiles.size() + page->itemList->m_privateDatas.size();
}

} // namespace

class ToolsAreaTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstTextPassShowsSpeechPage();
    void pagesAreCreatedOnce();
    void unknownPageShowsNothing();
    void pagesFollowTheContainerSize();
    void homeHidesEveryPage();
    void dropsReachOnlyTheVisiblePage_data();
    void dropsReachOnlyTheVisiblePage();

private:
    QTemporaryDir m_files;
    ToolsMainWidget *m_area = nullptr;
};

void ToolsAreaTest::initTestCase()
{
    // Resources are registered before the skin is pointed at a path inside them.
    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    g_AppDirPath = TestSupport::appDir();
    QVERIFY(m_files.isValid());
    QFile srt(m_files.filePath("talk.srt"));
    QVERIFY(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:01,000 --> 00:00:02,000\nHello\n\n");
}

void ToolsAreaTest::init()
{
    m_area = new ToolsMainWidget;
    m_area->resize(1104, 630);
    m_area->layoutWidgets();
    m_area->updateStyleSheet();
    // The first retranslateUi creates and shows page 0, which firstTextPassShowsSpeechPage relies
    // on.
    m_area->retranslateUi();
    m_area->show();
}

void ToolsAreaTest::cleanup()
{
    delete m_area;
    m_area = nullptr;
}

void ToolsAreaTest::firstTextPassShowsSpeechPage()
{
    QVERIFY(m_area->toolPage(0));
    QVERIFY(m_area->toolPage(0)->isVisible());
    for (int page : {1, 2, 3})
        QVERIFY(!m_area->toolPage(page));
    m_area->showPage(1);
    QVERIFY(m_area->toolPage(1)->isVisible());
    QVERIFY(!m_area->toolPage(0)->isVisible());
    // Later text passes only retranslate.
    m_area->showPage(2);
    // Page 2 is visible, so this second pass must leave page 0 hidden.
    m_area->retranslateUi();
    QVERIFY(!m_area->toolPage(0)->isVisible());
    QVERIFY(m_area->toolPage(2)->isVisible());
}

void ToolsAreaTest::pagesAreCreatedOnce()
{
    m_area->showPage(3);
    ToolsBaseWidget *first = m_area->toolPage(3);
    QVERIFY(first);
    m_area->showPage(0);
    m_area->showPage(3);
    QCOMPARE(m_area->toolPage(3), first);
    QVERIFY(first->isVisible());
    QVERIFY(!m_area->toolPage(0)->isVisible());
}

void ToolsAreaTest::unknownPageShowsNothing()
{
    m_area->showPage(2);
    // Index 7 shows no page but still hides page 2, so neither page 0 nor page 2 is left visible.
    m_area->showPage(7);
    for (int page : {0, 2})
        QVERIFY(!m_area->toolPage(page)->isVisible());
}

void ToolsAreaTest::pagesFollowTheContainerSize()
{
    // Pages keep a 12-pixel margin on each side and one pixel less height than the container: 1104
    // minus 24 gives 1080, and 630 minus 1 gives 629. At 1300 by 700 this gives 1276 by 699.
    QCOMPARE(m_area->toolPage(0)->geometry(), QRect(12, 0, 1080, 629));
    m_area->resize(1300, 700);
    m_area->layoutWidgets();
    QCOMPARE(m_area->toolPage(0)->geometry(), QRect(12, 0, 1276, 699));
}

void ToolsAreaTest::homeHidesEveryPage()
{
    // The backup button hides its page but leaves the container visible.
    m_area->toolPage(0)->backupButton_slots();
    QVERIFY(!m_area->toolPage(0)->isVisible());
    QVERIFY(m_area->isVisible());
}

void ToolsAreaTest::dropsReachOnlyTheVisiblePage_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("subtitles");
    QTest::addColumn<int>("receiver");
    // Receiver -1 means no page takes the file. Media is accepted by pages 0 and 1, and subtitles
    // by pages 2 and 3.
    QTest::newRow("media on speech page") << 0 << false << 0;
    QTest::newRow("media on merge page") << 1 << false << 1;
    QTest::newRow("media on translation page") << 2 << false << -1;
    QTest::newRow("subtitles on speech page") << 0 << true << -1;
    QTest::newRow("subtitles on merge page") << 1 << true << -1;
    QTest::newRow("subtitles on translation page") << 2 << true << 2;
    QTest::newRow("subtitles on text page") << 3 << true << 3;
}

void ToolsAreaTest::dropsReachOnlyTheVisiblePage()
{
    QFETCH(int, shown);
    QFETCH(bool, subtitles);
    QFETCH(int, receiver);
    // Showing every page first creates all four, so each one is checked even when it is hidden.
    for (int page : {0, 1, 2, 3})
        m_area->showPage(page);
    m_area->showPage(shown);

    if (subtitles) {
        m_area->addSubtitleFiles({m_files.filePath("talk.srt")});
    } else {
        const QString clip = m_files.filePath("clip.mp4");
        // The clip is made once and reused by the later media rows. It is a one-second, 160 by 120
        // test pattern at 10 frames per second.
        if (!QFile::exists(clip))
            QVERIFY(TestSupport::makeMedia(
                clip, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1"}));
        m_area->addVideoFiles({clip});
    }
    for (int page : {0, 1, 2, 3})
        QCOMPARE(received(m_area->toolPage(page)) > 0, page == receiver);
}

// QTEST_MAIN is used because these tests create and show widgets.
QTEST_MAIN(ToolsAreaTest)
#include "tst_toolsarea.moc"
