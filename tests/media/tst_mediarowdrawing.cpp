// The media row of an imported long video draws its thumbnails and its
// waveform wherever the user looks: at the start, scrolled to the end, and
// after zooming in and out.

#include "MediaTestSupport.h"

#include "TestSupport.h"
#include "common/QCommonUtils.h"
#include "media/MediaObject.h"
#include "timeline/CTrackItem.h"
#include "timeline/ShowVThumbsWidget.h"
#include "timeline/TimeLineGraduation.h"
#include "timeline/TimeLineToolsBarWidget.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackItem_Video.h"
#include "timeline/TrackLine.h"
#include "widgets/BgIconButton.h"
#include "widgets/ModalResponder.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using MyQtCustom::ModalResponder;

namespace {

// Twenty-five minutes: 45,000 px at the default zoom, 90,000 px at the
// closest, with a few hundred thumbnails in the strip.
constexpr int kClipSeconds = 1500;

} // namespace

class TestMediaRowDrawing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void drawnWhereverTheViewIs_data();
    void drawnWhereverTheViewIs();

private:
    TimeLineWidget *panel() const { return m_fixture->panel.panel; }
    TrackItem_Video *clip() const;
    void clickZoom(bool in);
    // Empty when the visible part of the clip shows thumbnails in its strip
    // band and the waveform in its band; else what is missing.
    QString missingInView() const;

    QTemporaryDir m_dir;
    std::unique_ptr<QTemporaryDir> m_project;
    std::unique_ptr<MediaTest::MediaFixture> m_fixture;
    TimeLineToolsBarWidget *m_bar = nullptr;
};

void TestMediaRowDrawing::initTestCase()
{
    TimelineTest::initResources();
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    QVERIFY(m_dir.isValid());
    const QString video = m_dir.filePath("long.mp4");
    // One frame a second keeps the file quick to make and to read.
    QVERIFY(TestSupport::makeMedia(video, {"-f",       "lavfi",
                                           "-i",       "testsrc2=size=320x180:rate=1",
                                           "-f",       "lavfi",
                                           "-i",       "aevalsrc='0.9*sin(2*PI*330*t)':s=8000",
                                           "-t",       QString::number(kClipSeconds),
                                           "-c:v",     "libx264",
                                           "-preset",  "ultrafast",
                                           "-g",       "10",
                                           "-pix_fmt", "yuv420p",
                                           "-c:a",     "aac",
                                           "-ac",      "1"}));
    m_project = std::make_unique<QTemporaryDir>();
    m_fixture = std::make_unique<MediaTest::MediaFixture>(m_project->path());
    m_fixture->panel.services.window.resize(1240, 400);
    panel()->resize(1200, 300);
    m_bar = new TimeLineToolsBarWidget(&m_fixture->panel.services.window);
    m_fixture->panel.services.toolBar = m_bar;
    m_bar->setGeometry(0, 310, 1200, 20);
    m_bar->resetLayout();
    m_bar->loadSkin();
    m_bar->retranslateUi();
    m_bar->show();
    ModalResponder responder;
    // No speech recognition for it.
    responder.answerNext(ModalResponder::clickButtonWithText("No"));
    m_fixture->media.importMedia(video);
    QVERIFY(responder.allAnswered());
    QVERIFY(clip());
    QVERIFY(qAbs(panel()->graduation->lengthSeconds - kClipSeconds) < 2);
}

void TestMediaRowDrawing::cleanupTestCase()
{
    m_fixture.reset();
}

TrackItem_Video *TestMediaRowDrawing::clip() const
{
    const QList<CTrackItem *> &items = m_fixture->videoLine()->trackItems;
    return items.isEmpty() ? nullptr : qobject_cast<TrackItem_Video *>(items.first());
}

void TestMediaRowDrawing::clickZoom(bool in)
{
    QWidget *button = in ? m_bar->zoomin1LineButton : m_bar->zoomoutLineButton;
    TimelineTest::sendMouse(button, QEvent::MouseButtonPress, QPoint(2, 2));
    TimelineTest::sendMouse(button, QEvent::MouseButtonRelease, QPoint(2, 2));
}

QString TestMediaRowDrawing::missingInView() const
{
    const QString missing = MediaTest::picturesMissingInView(panel(), clip());
    if (missing.isEmpty())
        return QString();
    return QString("at %1 s, zoom %2: %3")
        .arg(panel()->scrollArea->horizontalScrollBar()->value() /
             panel()->graduation->pixelsPerSecond)
        .arg(panel()->graduation->pixelsPerSecond)
        .arg(missing);
}

void TestMediaRowDrawing::drawnWhereverTheViewIs_data()
{
    // Zoom clicks (+ in, - out) and scrolls ("end", "middle") in order.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("at the start") << QStringList{};
    QTest::newRow("scrolled to the end") << QStringList{"end"};
    QTest::newRow("zoomed in at the end") << QStringList{"end", "+", "+", "+"};
    QTest::newRow("zoomed out at the end") << QStringList{"end", "-", "-", "-"};
    QTest::newRow("zoomed out, then scrolled to the middle")
        << QStringList{"-", "-", "-", "middle"};
    QTest::newRow("zoomed in, then scrolled to the end") << QStringList{"+", "+", "+", "end"};
}

void TestMediaRowDrawing::drawnWhereverTheViewIs()
{
    QFETCH(QStringList, steps);
    // Every row starts at the start, at the default zoom.
    m_bar->zoomLineSlider->setValue(30);
    emit m_bar->zoomLineSlider->sliderMoved(30);
    QScrollBar *scroll = panel()->scrollArea->horizontalScrollBar();
    scroll->setValue(0);
    for (const QString &step : steps) {
        if (step == "+" || step == "-")
            clickZoom(step == "+");
        else if (step == "end")
            scroll->setValue(scroll->maximum());
        else
            scroll->setValue(scroll->maximum() / 2);
    }
    QTRY_VERIFY2(missingInView().isEmpty(), qPrintable(missingInView()));
}

QTEST_MAIN(TestMediaRowDrawing)
#include "tst_mediarowdrawing.moc"
