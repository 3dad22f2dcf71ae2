/*
 * Tests the contact dialog's QR picture, intro link, contact text and window settings, with a
 * fixed local web server address set before each test. QR pictures come either from grabbing the
 * dialog's label or from QrCodeImage::render directly. Both go into one scratch folder shared by
 * all tests and are read back by the external zbarimg tool, so checks compare decoded text rather
 * than pixels. The link test records opened URLs through OpenedUrls. The window test queues a
 * close-button click with ModalResponder before exec() blocks.
 */
#include "dialogs/ContactUsDialog.h"
#include "dialogs/QrCodeImage.h"
#include "widgets/ModalResponder.h"

#include "DialogFixtures.h"
#include "TestSupport.h"

#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using DialogFixtures::OpenedUrls;
using MyQtCustom::ModalResponder;

namespace {

// What a QR reader finds in the picture ("" when it finds nothing); a reader
// that did not run to its end says so instead, so that a hang reads as one.
QString decode(const QImage &image, const QTemporaryDir &scratch)
{
    // Every call writes the same file name, so each decode overwrites the last picture; QtTest
    // runs test functions one after another, so one name suffices.
    const QString path = scratch.filePath("code.png");
    // A failed save gives the same empty result as an unreadable code, so the comparison against
    // the expected text fails.
    if (!image.save(path))
        return QString();
    QProcess reader;
    // --raw prints only the payload without the symbol type prefix, and -q drops the scan summary,
    // so standard output holds just the decoded text.
    reader.start("zbarimg", {"--raw", "-q", path});
    if (!reader.waitForFinished(TestSupport::kHangLimitMs)) {
        // The error text is taken before kill() so the returned message describes the wait that
        // ran out.
        const QString reason = reader.errorString();
        reader.kill();
        // Waiting again after kill() lets the process end before the QProcess goes out of scope.
        reader.waitForFinished(TestSupport::kHangLimitMs);
        return "(zbarimg did not finish: " + reason + ")";
    }
    // A crash or any non-zero exit, including a scan that found no code, yields the empty string.
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return QString();
    // trimmed() drops the newline zbarimg prints after the payload.
    return QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
}

} // namespace

// The contact dialog: its links, its texts, and a QR code that a reader can
// read back.
class tst_ContactUsDialog : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run; decode() reuses the same file inside it.
    QTemporaryDir m_scratch;

private slots:
    void initTestCase()
    {
        DialogFixtures::initProgram();
        // A failure here stops the whole run, so a missing reader shows once instead of as a wrong
        // decode in every test.
        QVERIFY2(!QStandardPaths::findExecutable("zbarimg").isEmpty(),
                 "zbarimg is missing: run scripts/install-deps.sh");
    }

    // Set before each test so contactPageUrl() and the fallback link are built from this address.
    void init() { DialogFixtures::setWebServer("http://127.0.0.1:8765"); }

    void qrCodeReadsBackAsTheContactPage()
    {
        ContactUsDialog dialog("https://velmorin.example/support/index.html", nullptr);
        // The contact page comes from the web server address plus /contact/, not from the FAQ
        // address passed to the constructor.
        QCOMPARE(ContactUsDialog::contactPageUrl(), QString("http://127.0.0.1:8765/contact/"));
        // grab() renders the label as it is shown, so this checks the 160 by 160 picture the user
        // sees.
        const QImage shown = dialog.qrLabel()->grab().toImage();
        QCOMPARE(shown.size(), QSize(160, 160));
        QCOMPARE(decode(shown, m_scratch), QString("http://127.0.0.1:8765/contact/"));
    }

    void qrCodeOfLongerAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("secure host") << "https://velmorin.example/contact/";
        QTest::newRow("long path")
            << "https://support.velmorin.example/help/contact/index.html?l=zh";
    }

    void qrCodeOfLongerAddresses()
    {
        QFETCH(QString, text);
        const QImage image = QrCodeImage::render(text, 160);
        QCOMPARE(image.size(), QSize(160, 160));
        QCOMPARE(decode(image, m_scratch), text);
    }

    void textTooLongForThePictureGivesNoImage_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("more modules than pixels") << 2200;
        QTest::newRow("more than a code holds") << 5000;
    }

    void textTooLongForThePictureGivesNoImage()
    {
        QFETCH(int, length);
        // Both lengths must give a null image rather than a cropped or unreadable one.
        QVERIFY(QrCodeImage::render(QString(length, 'x'), 160).isNull());
    }

    void linkOpensTheGivenPage_data()
    {
        QTest::addColumn<QString>("faqUrl");
        QTest::addColumn<QString>("opened");
        QTest::newRow("support page") << "https://velmorin.example/support/index.html"
                                      << "https://velmorin.example/support/index.html";
        // An empty FAQ address falls back to the contact page.
        QTest::newRow("none given") << ""
                                    << "http://127.0.0.1:8765/contact/";
    }

    void linkOpensTheGivenPage()
    {
        QFETCH(QString, faqUrl);
        QFETCH(QString, opened);
        OpenedUrls urls;
        ContactUsDialog dialog(faqUrl, nullptr);
        QCOMPARE(dialog.faqUrl(), opened);
        const QString text = dialog.introLabel()->text();
        // The href must be exactly the resolved address; on failure the whole label text is
        // printed.
        QVERIFY2(text.contains("href=\"" + opened +
                               "\"> answers to frequently asked questions. "
                               "</a>"),
                 qPrintable(text));
        QVERIFY(text.contains("please contact us!  To save your time, here are some <a"));
        emit dialog.introLabel()->linkActivated(opened);
        // An empty link must open nothing, so after both signals the list holds exactly one URL.
        emit dialog.introLabel()->linkActivated(QString());
        QCOMPARE(urls.urls, QList<QUrl>{QUrl(opened)});
    }

    void contactTextIsSelectablePlainText()
    {
        ContactUsDialog dialog(QString(), nullptr);
        QLabel *label = dialog.contactLabel();
        QCOMPARE(label->text(), QString("Email: support@velmorin.example\n\n\n"
                                        "WeChat: Scan the QR code on the left\n\n\n"
                                        "Available time: 8:30 - 17:30 from Monday to Friday"));
        QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // Offset 7 skips the seven characters of "Email: " and 24 is the length of the address, so
        // the selection is the address alone.
        label->setSelection(7, 24);
        QCOMPARE(label->selectedText(), QString("support@velmorin.example"));
    }

    void windowAndCloseButton()
    {
        ModalResponder responder;
        // The answer is queued before exec(), because exec() blocks until the dialog closes.
        responder.answerNext(ModalResponder::clickChildNamed("closeButton"));
        ContactUsDialog dialog(QString(), nullptr);
        QCOMPARE(dialog.size(), QSize(640, 370));
        // Equal minimum and maximum sizes keep the dialog from being resized.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(dialog.windowTitle(), QString("Velmorin Halcrest"));
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        dialog.exec();
        QVERIFY(responder.allAnswered());
        QVERIFY(responder.seenTexts().first().contains("Contact us"));
        // exec() has returned because the close click hid the dialog.
        QVERIFY(!dialog.isVisible());
    }
};

QTEST_MAIN(tst_ContactUsDialog)
#include "tst_contactusdialog.moc"
