/*
 * Drives the subtitle-to-text page through its public members. Each test gets a fresh page from
 * init, writes SRT bytes into a temporary folder, and checks either the text srtToText returns or
 * what the page shows. The data rows pin down several rules: which lines count as cue numbers or
 * time lines and are dropped, how each line end becomes "\n", and how the joined mode (the check
 * box) turns each line end into a space. The encodings rows feed one subtitle as UTF-8 and UTF-16,
 * with and without a byte order mark. The remaining tests check widget visibility after loading,
 * the Copy/Copied label cycle, and that retranslation keeps the loaded text.
 */
#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "tools/ConvertSubtitle2TXTWidget.h"
#include "widgets/LabelButton.h"
#include "widgets/MyTableListWidget.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

class TestSrtToText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void conversion_data();
    void conversion();
    void encodings_data();
    void encodings();
    void loadingFillsViewAndCopyFillsClipboard();
    void toggleWithoutFileEmptiesText();
    void onlyFirstFileIsShownAndTextSurvivesRetranslation();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    ConvertSubtitle2TXTWidget *makePage();

    // One folder serves every test. Files reuse names such as case.srt, so each row overwrites the
    // file of the row before.
    QTemporaryDir m_work;
    // Built in init and deleted in cleanup, so each test starts with an empty page and an
    // unchecked check box.
    ConvertSubtitle2TXTWidget *m_page = nullptr;
};

// Runs once, before init builds the first page. The skin file is read from the resources
// registered by the first call.
void TestSrtToText::initTestCase()
{
    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName(QStringLiteral("Velmorin"), QStringLiteral("Halcrest"));
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    QVERIFY(m_work.isValid());
}

void TestSrtToText::init()
{
    makePage();
}

void TestSrtToText::cleanup()
{
    delete m_page;
    m_page = nullptr;
}

ConvertSubtitle2TXTWidget *TestSrtToText::makePage()
{
    // The page is shown before layout because isVisible is false for any widget whose window is
    // hidden, and the tests check visibility. The fixed size gives the geometry comparisons stable
    // numbers.
    m_page = new ConvertSubtitle2TXTWidget;
    m_page->resize(1100, 640);
    m_page->show();
    m_page->layoutWidgets();
    m_page->updateStyleSheet();
    m_page->retranslateUi();
    return m_page;
}

// WriteOnly truncates, so a shorter row's bytes never keep the tail of a longer earlier file.
QString TestSrtToText::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_work.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

void TestSrtToText::conversion_data()
{
    QTest::addColumn<QByteArray>("srt");
    QTest::addColumn<bool>("joined");
    QTest::addColumn<QString>("text");
    // CRLF ends throughout. The cue number and the time line are dropped, and each text line comes
    // out with "\n", or with a trailing space in joined mode.
    const QByteArray block =
        "1\r\n00:00:01,000 --> 00:00:02,000\r\nFirst line\r\nSecond line\r\n\r\n";
    QTest::newRow("standard block") << block << false << "First line\nSecond line\n";
    QTest::newRow("joined with blanks") << block << true << "First line Second line ";
    // A line counts as a time line only when it begins with a time. "see --> here" stays as text,
    // while "0:00:01,000 -->" with a one-digit hour is still dropped.
    QTest::newRow("arrow without a leading time is text; one-digit hours are a time")
        << QByteArray("1\n0:00:01,000 --> 0:00:02,000\nsee --> here\n") << false
        << "see --> here\n";
    // Lone CR ends count as line breaks, and the blank line made by "\r\r" adds nothing.
    QTest::newRow("CR line ends") << QByteArray("1\r00:00:01,000 --> 00:00:02,000\rA\rB\r\r")
                                  << false << "A\nB\n";
    // "42" is dropped like a cue number even though it sits among the text lines. A dot before the
    // milliseconds is accepted as well as a comma.
    QTest::newRow("digits-only line dropped")
        << QByteArray("2\n00:00:01.000 --> 00:00:02.000\n42\nok\n") << false << "ok\n";
    // A time with no arrow after it is not a time line, so it is kept as text.
    QTest::newRow("bare time line kept")
        << QByteArray("00:00:01,000\n") << false << "00:00:01,000\n";
    QTest::newRow("empty file") << QByteArray() << false << "";
}

void TestSrtToText::conversion()
{
    QFETCH(QByteArray, srt);
    QFETCH(bool, joined);
    QFETCH(QString, text);
    // srtToText reads joined mode from the check box, so the box is set before the call.
    m_page->removelineCheckBox->setChecked(joined);
    QCOMPARE(m_page->srtToText(writeFile("case.srt", srt)), text);
}

void TestSrtToText::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Non-Latin-1 and CJK characters make a wrong decoding visible. All of them lie in the BMP, so
    // each QChar is exactly one UTF-16 unit.
    const QString srt = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nGrüße, 世界\n");
    QByteArray littleEndian;
    QByteArray bigEndian;
    // Builds UTF-16 by hand from each unit, for example 'ü' (U+00FC) becomes FC 00 little-endian
    // and 00 FC big-endian.
    for (const QChar c : srt) {
        const ushort unit = c.unicode();
        littleEndian.append(char(unit & 0xff)).append(char(unit >> 8));
        bigEndian.append(char(unit >> 8)).append(char(unit & 0xff));
    }
    QTest::newRow("UTF-8") << srt.toUtf8();
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + srt.toUtf8();
    QTest::newRow("UTF-16LE with mark") << QByteArray("\xFF\xFE") + littleEndian;
    QTest::newRow("UTF-16BE with mark") << QByteArray("\xFE\xFF") + bigEndian;
    // With no mark, the page has to find the byte order from the bytes themselves.
    QTest::newRow("UTF-16LE without mark") << littleEndian;
    QTest::newRow("UTF-16BE without mark") << bigEndian;
}

void TestSrtToText::encodings()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(m_page->srtToText(writeFile("encoded.srt", bytes)), QStringLiteral("Grüße, 世界\n"));
}

void TestSrtToText::loadingFillsViewAndCopyFillsClipboard()
{
    // Before any file is loaded, the help fills the page and the text view is hidden.
    QVERIFY(m_page->helpWidget->isVisible());
    QVERIFY(!m_page->textEdit->isVisible());
    const QString path =
        writeFile("talk.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> "
                              "00:00:04,000\nWorld\n");
    m_page->addItemsFromPaths({path});
    QCOMPARE(m_page->currentFile, path);
    QCOMPARE(m_page->textEdit->toPlainText(), QStringLiteral("Hello\nWorld\n"));
    QVERIFY(m_page->textEdit->isVisible());
    QVERIFY(!m_page->helpWidget->isVisible());
    QVERIFY(m_page->removelineCheckBox->isVisible());
    QVERIFY(!m_page->outputLabel->isVisible());
    QVERIFY(!m_page->selectOutputButton->isVisible());
    // The text view takes exactly the place of the item list.
    QCOMPARE(m_page->textEdit->geometry(), m_page->itemList->geometry());

    // The clipboard receives the edited text, not the file's text. Any later edit turns the label
    // back from Copied to Copy.
    m_page->textEdit->setPlainText("Hello\nedited\n");
    QCOMPARE(m_page->convertButton->text(), QStringLiteral("Copy"));
    m_page->convertButton_slots();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Hello\nedited\n"));
    QCOMPARE(m_page->convertButton->text(), QStringLiteral("Copied"));
    m_page->textEdit->insertPlainText("x");
    QCOMPARE(m_page->convertButton->text(), QStringLiteral("Copy"));

    // The check box reads the file afresh; edits are dropped.
    m_page->removelineCheckBox->click();
    QCOMPARE(m_page->textEdit->toPlainText(), QStringLiteral("Hello World "));
}

void TestSrtToText::toggleWithoutFileEmptiesText()
{
    // With no current file, toggling clears leftover text instead of keeping it.
    m_page->textEdit->setPlainText("left over");
    m_page->removelineCheckBox_slots();
    QCOMPARE(m_page->textEdit->toPlainText(), QString());
}

void TestSrtToText::onlyFirstFileIsShownAndTextSurvivesRetranslation()
{
    const QString first = writeFile("first.srt", "1\n00:00:01,000 --> 00:00:02,000\nOne\n");
    const QString second = writeFile("second.srt", "1\n00:00:01,000 --> 00:00:02,000\nTwo\n");
    // Only the first of two paths is converted and shown, and no list items are kept.
    // Retranslating afterwards leaves the text view showing.
    m_page->addItemsFromPaths({first, second});
    QCOMPARE(m_page->textEdit->toPlainText(), QStringLiteral("One\n"));
    QVERIFY(m_page->items().isEmpty());
    m_page->retranslateUi();
    QVERIFY(m_page->textEdit->isVisible());
    QVERIFY(!m_page->helpWidget->isVisible());
    QCOMPARE(m_page->addfileButton->text(), QStringLiteral("Add SRT"));
}

QTEST_MAIN(TestSrtToText)
#include "tst_srttotext.moc"
