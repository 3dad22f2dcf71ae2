/*
 * Tests VoiceItemWidget, the list row for one VoiceData. It covers which buttons show in each
 * state, the status text and colour, the running stage and progress, the layout, and how names and
 * media info are shown. Each test gets a fresh row, 1000 by 80 pixels, with the default skin
 * loaded and shown. A new VoiceData is bound to the row through m_privateData, and cleanup deletes
 * both. The tests set fields on the item and call updateStatus or updateProgressText. They then
 * read the child widgets directly and use event filters to count repaints and style changes.
 */
#include "FakePrograms.h"

#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "tools/VoiceData.h"
#include "tools/VoiceItemWidget.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/MyMoveWidget.h"

#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

class TestVoiceItemWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lookPerState_data();
    void lookPerState();
    void runningRowShowsStageAndProgress_data();
    void runningRowShowsStageAndProgress();
    void refreshRepolishesOnlyWhatChanged();
    void progressPaintsOnlyWhenTheBarMoves();
    void mediaLineSkipsEmptyParts_data();
    void mediaLineSkipsEmptyParts();
    void longNameIsElidedInTheMiddle();
    void failedRowShowsWhyItFailed_data();
    void failedRowShowsWhyItFailed();
    void markupInNamesIsShownAsText();
    void unboundRowIgnoresButtons();
    void buttonsEmitWithTheirItem();
    void startButtonSitsLeftOfDelete();

private:
    QString visibleButtons() const;

    VoiceItemWidget *m_row = nullptr;
    VoiceData *m_item = nullptr;
};

void TestVoiceItemWidget::initTestCase()
{
    halcrestInitResources();
    // The row's loadSkin in init reads this config, so it must be set once before any row is
    // built.
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
}

void TestVoiceItemWidget::init()
{
    m_row = new VoiceItemWidget;
    // Layout places the children for this 1000-pixel width, and the geometry checks later depend
    // on that width.
    m_row->setGeometry(0, 0, 1000, 80);
    m_row->Layout();
    m_row->loadSkin();
    m_row->FlushText();
    m_row->show();
    m_item = new VoiceData;
    m_item->fileName = "talk.mp4";
    // The row reads the item through this pointer but does not own it; cleanup deletes the item
    // after the row.
    m_row->m_privateData = m_item;
}

void TestVoiceItemWidget::cleanup()
{
    delete m_row;
    delete m_item;
}

// Lists the shown buttons in a fixed order by their labels, joined by commas. isHidden is read
// instead of isVisible, so the result depends only on each button's own hidden flag.
QString TestVoiceItemWidget::visibleButtons() const
{
    QStringList shown;
    const QList<QPair<MyQtCustom::BgIconTextButton *, QString>> buttons{
        {m_row->playButton, "Preview"},
        {m_row->startButton, "Convert"},
        {m_row->stopButton, "Stop"},
        {m_row->openButton, "Open"},
        {m_row->deleteButton, "Delete"}};
    for (const auto &button : buttons)
        if (!button.first->isHidden())
            shown << button.second;
    return shown.join(',');
}

// State -1 is a row that was never queued; 0 to 4 are waiting, running, done, failed and stopped,
// as the status texts show. An empty colour means the colour is not checked.
void TestVoiceItemWidget::lookPerState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("canPreview");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<bool>("busy");

    // A new row shows no status label, and Preview only when the item can be previewed.
    QTest::newRow("new") << -1 << false << "Convert,Delete"
                         << ""
                         << "" << false;
    QTest::newRow("new, preview") << -1 << true << "Preview,Convert,Delete"
                                  << ""
                                  << "" << false;
    QTest::newRow("waiting") << 0 << true << "Delete"
                             << "Waiting"
                             << "green" << false;
    QTest::newRow("running") << 1 << true << "Stop"
                             << "Analyzing audio"
                             << "" << true;
    QTest::newRow("done") << 2 << true << "Open,Delete"
                          << "Success"
                          << "green" << false;
    QTest::newRow("failed") << 3 << false << "Convert,Delete"
                            << "Failed"
                            << "red" << false;
    QTest::newRow("failed, preview") << 3 << true << "Preview,Convert,Delete"
                                     << "Failed"
                                     << "red" << false;
    QTest::newRow("stopped") << 4 << true << "Convert,Delete"
                             << "Stopped"
                             << "red" << false;
}

void TestVoiceItemWidget::lookPerState()
{
    QFETCH(int, state);
    QFETCH(bool, canPreview);
    QFETCH(QString, buttons);
    QFETCH(QString, status);
    QFETCH(QString, colour);
    QFETCH(bool, busy);

    m_item->state = state;
    m_item->canPreview = canPreview;
    m_item->stage = VoiceData::StageAudio;
    // The stage is set to audio, so the running row reads "Analyzing audio".
    m_row->updateStatus();
    QCOMPARE(visibleButtons(), buttons);
    QCOMPARE(m_row->statusLabel->isHidden(), state == -1);
    if (state != -1)
        QCOMPARE(m_row->statusLabel->text(), status);
    if (!colour.isEmpty())
        QVERIFY(m_row->statusLabel->styleSheet().contains("color:" + colour));
    QCOMPARE(!m_row->busyLabel->isHidden(), busy);
    QCOMPARE(!m_row->convertingLabel->isHidden(), busy);
    QCOMPARE(!m_row->progressBar->isHidden(), busy);
    QCOMPARE(m_row->busyAnimation->isRunning(), busy);

    // Leaving the running state stops the animation again.
    m_item->state = VoiceData::StateDone;
    m_row->updateStatus();
    QVERIFY(!m_row->busyAnimation->isRunning());
}

// The path repeats a 31-character folder name 6 times, so the reason is far wider than the label
// and must be cut.
void TestVoiceItemWidget::failedRowShowsWhyItFailed_data()
{
    const QString longFolder =
        "/home/user/" + QString("Holiday videos from the summer/").repeated(6);
    QTest::addColumn<QString>("reason");
    // What the row shows, as a pattern.
    QTest::addColumn<QString>("shown");
    QTest::newRow("short, whole") << "No space left on device"
                                  << "^Failed: No space left on device$";
    QTest::newRow("a long path before the system's reason")
        << "The file " + longFolder + "talk.srt could not be written: No space left on device"
        << "^Failed: The file /home/user/Hol.*….*: No space left on device$";
    QTest::newRow("a long path before a long reason")
        << "The subtitle file cannot be copied to " + longFolder +
               "talk.srt: " + QString("a reason that goes on and on ").repeated(8).trimmed()
        << "^Failed: The subtitle file cannot be copied.*…$";
}

void TestVoiceItemWidget::failedRowShowsWhyItFailed()
{
    QFETCH(QString, reason);
    QFETCH(QString, shown);
    m_item->state = VoiceData::StateFailed;
    m_item->failReason = reason;
    m_row->updateStatus();
    const QString text = m_row->statusLabel->text();
    QVERIFY2(QRegularExpression(shown).match(text).hasMatch(), qPrintable(text));
    // Whatever part is kept, the shown text must fit the label's width in its own font.
    QVERIFY(m_row->statusLabel->fontMetrics().horizontalAdvance(text) <=
            m_row->statusLabel->width());
    // The whole of it is in the tip.
    QCOMPARE(m_row->statusLabel->toolTip(), "Failed: " + reason);
}

void TestVoiceItemWidget::runningRowShowsStageAndProgress_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<QString>("text");
    QTest::newRow("audio") << 0 << "Analyzing audio";
    QTest::newRow("recognition") << 1 << "Generating SRT";
    QTest::newRow("translation") << 2 << "Translating SRT";
    QTest::newRow("encoding") << 3 << "Converting...";
    QTest::newRow("frames") << 4 << "Extracting...";
    QTest::newRow("ocr") << 5 << "Extracting...";
    // An unknown stage shows no text at all.
    QTest::newRow("unknown") << 9 << "";
}

void TestVoiceItemWidget::runningRowShowsStageAndProgress()
{
    QFETCH(int, stage);
    QFETCH(QString, text);
    m_item->state = VoiceData::StateRunning;
    m_item->stage = stage;
    // The bar is expected to hold the item's progress value as it is.
    m_item->progress = 4321;
    m_row->updateStatus();
    QCOMPARE(m_row->statusLabel->text(), text);
    QCOMPARE(m_row->progressBar->value(), 4321);
    // A stage text sits between the name and the Stop button.
    QVERIFY(m_row->statusLabel->x() >= m_row->nameLabel->geometry().right());
    QVERIFY(m_row->statusLabel->geometry().right() < m_row->stopButton->x());

    // Progress reports touch only running rows.
    m_item->state = VoiceData::StateDone;
    m_item->progress = 10;
    // The item is no longer running, so the bar keeps its earlier value of 4321.
    m_row->updateProgressText();
    QCOMPARE(m_row->progressBar->value(), 4321);
}

namespace {

// Counts the style changes (a style sheet set, the widget re-polished) that
// reach the widgets it watches.
class StyleChangeCounter : public QObject
{
public:
    // Only StyleChange events are counted, per widget; the counter must be built after the first
    // update so the row's own setup is not counted.
    explicit StyleChangeCounter(const QList<QWidget *> &widgets)
    {
        for (QWidget *widget : widgets)
            widget->installEventFilter(this);
    }
    QMap<QObject *, int> counts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++counts[watched];
        // Returning false lets every event through, so the watched widgets behave as they would
        // without the counter.
        return false;
    }
};

} // namespace

namespace {

// Counts the paints of the widget it watches.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Adds one for each Paint event; the bool converts to 0 or 1.
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

void TestVoiceItemWidget::progressPaintsOnlyWhenTheBarMoves()
{
    // A running job reports its progress fifty times a second, while its bar
    // moves by a chunk of 10 pixels (over 100 of 10000 on this row) far less often.
    m_item->state = VoiceData::StateRunning;
    m_item->stage = 2;
    m_item->progress = 0;
    m_row->updateStatus();
    // Showing the window and handling the pending events first makes sure the first paint of the
    // row is not counted.
    QVERIFY(QTest::qWaitForWindowExposed(m_row));
    QCoreApplication::processEvents();
    PaintCounter counter(m_row->progressBar);
    // Fifty updates, from 2 up to 100 in steps of 2: the bar's value follows each one, but none of
    // them may paint it.
    for (int progress = 2; progress <= 100; progress += 2) {
        m_item->progress = progress;
        m_row->updateProgressText();
    }
    QCoreApplication::processEvents();
    QCOMPARE(m_row->progressBar->value(), 100);
    QCOMPARE(counter.paints, 0);

    // Into the next chunk: the bar is painted again, once the window paints.
    m_item->progress = 250;
    m_row->updateProgressText();
    // Crossing into the next chunk only asks for a repaint; no paint happens inside the call, and
    // one follows once the events are handled.
    QCOMPARE(counter.paints, 0);
    QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, FakePrograms::kHangLimitMs);
    QCOMPARE(m_row->progressBar->value(), 250);
}

void TestVoiceItemWidget::refreshRepolishesOnlyWhatChanged()
{
    // A running batch refreshes its rows many times a second; a refresh that
    // re-polishes the row's frame lays out and repaints all of its widgets.
    m_item->state = VoiceData::StateRunning;
    m_item->stage = 2;
    m_item->progress = 1000;
    m_row->updateStatus();
    // Installed after the first update, so only the style changes caused by the second update
    // count.
    StyleChangeCounter counter({m_row->frameWidget, m_row->statusLabel, m_row->nameLabel});
    m_item->progress = 2000;
    m_row->updateStatus();
    QCOMPARE(m_row->progressBar->value(), 2000);
    // A change of progress alone must not set any style sheet or re-polish the frame, status or
    // name label.
    QCOMPARE(counter.counts, (QMap<QObject *, int>()));

    // A failure turns the status red: that one label changes its style.
    m_item->state = VoiceData::StateFailed;
    m_row->updateStatus();
    QVERIFY(m_row->statusLabel->styleSheet().contains("red"));
    QVERIFY(counter.counts.value(m_row->statusLabel) > 0);
    // The red status must not re-polish the frame, since that would lay out the whole row again.
    QCOMPARE(counter.counts.value(m_row->frameWidget), 0);
}

void TestVoiceItemWidget::mediaLineSkipsEmptyParts_data()
{
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("line");
    // The duration is in microseconds: 62500000 is 62.5 seconds, shown as 00:01:02.500. 2048 bytes
    // is shown as 2.00KB.
    QTest::newRow("everything") << qint64(62500000) << qint64(2048) << "aac" << 2 << 44100
                                << "00:01:02.500 | 2.00KB | aac | stereo | 44100";
    // A zero duration, size or rate is left out along with its separator, so the line starts with
    // the codec.
    QTest::newRow("no duration, mono") << qint64(0) << qint64(0) << "mp3" << 1 << 0 << "mp3 | mono";
    QTest::newRow("nothing") << qint64(0) << qint64(0) << "" << 0 << 0 << "";
}

void TestVoiceItemWidget::mediaLineSkipsEmptyParts()
{
    QFETCH(qint64, duration);
    QFETCH(qint64, size);
    QFETCH(QString, codec);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(QString, line);
    m_item->duration = duration;
    m_item->fileSize = size;
    m_item->audioCodec = codec;
    m_item->channels = channels;
    m_item->sampleRate = rate;
    const QString text = VoiceItemWidget::mediaInfoText(m_item);
    QVERIFY(!text.startsWith(" | "));
    // When the duration and the size are both set, only the fields from the codec on are compared.
    if (size == 0 || duration == 0)
        QCOMPARE(text, line);
    else
        QCOMPARE(text.split(" | ").mid(2), line.split(" | ").mid(2));
}

void TestVoiceItemWidget::longNameIsElidedInTheMiddle()
{
    m_item->fileName = QString(200, 'a') + "_end.mp4";
    m_row->updateStatus();
    const QString shown = m_row->nameLabel->text();
    // A 208-character name is cut in the middle with U+2026, so both its start and its extension
    // stay visible.
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(shown.endsWith("end.mp4"));
    QVERIFY(shown.startsWith("aaa"));
}

void TestVoiceItemWidget::markupInNamesIsShownAsText()
{
    m_item->fileName = "<b>bold</b>.mp4";
    m_item->audioCodec = "<i>aac</i>";
    m_row->updateStatus();
    // Both labels show plain text, so tags in a file name or codec are shown as they are and not
    // read as markup.
    QCOMPARE(m_row->nameLabel->textFormat(), Qt::PlainText);
    QCOMPARE(m_row->infoLabel->textFormat(), Qt::PlainText);
    QCOMPARE(m_row->nameLabel->text(), QStringLiteral("<b>bold</b>.mp4"));
}

void TestVoiceItemWidget::unboundRowIgnoresButtons()
{
    // With no item bound, each slot must do nothing, and updateStatus must not fail or hide the
    // row.
    m_row->m_privateData = nullptr;
    QSignalSpy clicked(m_row, &VoiceItemWidget::clickeditem);
    QSignalSpy converted(m_row, &VoiceItemWidget::convertitem);
    QSignalSpy deleted(m_row, &VoiceItemWidget::deleteitem);
    m_row->startButton_slots();
    m_row->deleteButton_slots();
    m_row->stopButton_slots();
    m_row->openButton_slots();
    m_row->updateStatus();
    QCOMPARE(converted.count(), 0);
    QCOMPARE(deleted.count(), 0);
    QVERIFY(m_row->isVisible());
    // A click on the row itself still reports the click, with a null item.
    QTest::mouseClick(m_row, Qt::LeftButton, {}, QPoint(5, 40));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().value<VoiceData *>(), nullptr);
}

void TestVoiceItemWidget::buttonsEmitWithTheirItem()
{
    QSignalSpy converted(m_row, &VoiceItemWidget::convertitem);
    QSignalSpy deleted(m_row, &VoiceItemWidget::deleteitem);
    QSignalSpy played(m_row, &VoiceItemWidget::playitem);
    m_row->startButton_slots();
    m_row->playButton_slots();
    m_row->deleteButton_slots();
    QCOMPARE(converted.count(), 1);
    QCOMPARE(played.count(), 1);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(deleted.first().first().value<VoiceData *>(), m_item);
    // Delete also hides the row at once, without waiting for the list to remove it.
    QVERIFY(m_row->isHidden());
}

void TestVoiceItemWidget::startButtonSitsLeftOfDelete()
{
    const QRect remove = m_row->deleteButton->geometry();
    // QRect::right() is x + width - 1, so right() + 1 is the button's right edge. With 10-pixel
    // margins that edge is 1000 - 10 = 990.
    QCOMPARE(remove.right() + 1, 1000 - 10);
    QCOMPARE(m_row->startButton->geometry().right() + 1, remove.x() - 10);
    QCOMPARE(m_row->stopButton->x(), m_row->startButton->x());
    // Preview sits 10 pixels left of Convert, and Stop takes Convert's place, since the two are
    // never shown together.
    QCOMPARE(m_row->playButton->geometry().right() + 1, m_row->startButton->x() - 10);
    QCOMPARE(m_row->convertingLabel->geometry().right() + 1, 1000 - 10);
    // The busy label sits 5 pixels left of the converting label, which ends 10 pixels from the
    // row's right edge.
    QCOMPARE(m_row->busyLabel->geometry().right() + 1, m_row->convertingLabel->x() - 5);
}

QTEST_MAIN(TestVoiceItemWidget)
#include "tst_voiceitemwidget.moc"
