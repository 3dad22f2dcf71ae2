/*
 * Runs table-driven checks on QCommonUtils helpers that parse or format text or query the system.
 * Proxy text is scanned for a protocol, address and port; a frame rate is formatted from a divisor
 * and dividend; a folder's read-write access is tested; and the dark-mode and similar queries are
 * checked to answer no. Each check builds its input, calls one static helper and compares the
 * result, so the tests share no state.
 */
#include "common/QCommonUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <unistd.h>

using MyQtCustom::QCommonUtils;

// Proxy settings in free text, frame-rate texts, folder access, colour scheme.
class tst_CommonUtilsHelpers : public QObject
{
    Q_OBJECT

private slots:
    void proxyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");

        QTest::newRow("http=") << "http=10.0.0.1:8080" << true << "http"
                               << "10.0.0.1"
                               << "8080";
        QTest::newRow("HTTP with a space") << "use HTTP 192.168.1.20:3128 now" << true << "http"
                                           << "192.168.1.20"
                                           << "3128";
        QTest::newRow("http://") << "http://10.0.0.1:8080/" << true << "http"
                                 << "10.0.0.1"
                                 << "8080";
        QTest::newRow("https:// is not http") << "https://10.0.0.1:8443" << true << "https"
                                              << "10.0.0.1"
                                              << "8443";
        QTest::newRow("Https=") << "Https=10.1.2.3:443" << true << "https"
                                << "10.1.2.3"
                                << "443";
        QTest::newRow("socks=") << "socks=127.0.0.1:1080" << true << "socks"
                                << "127.0.0.1"
                                << "1080";
        QTest::newRow("SOCKS5 with a space") << "SOCKS5 10.0.0.9:1080" << true << "socks5"
                                             << "10.0.0.9"
                                             << "1080";
        QTest::newRow("socks5:// falls to the bare address")
            << "socks5://10.0.0.1:1080" << true << ""
            << "10.0.0.1"
            << "1080";
        // In a list of settings, the first pattern that matches decides, not the first setting:
        // http is found although socks comes first.
        QTest::newRow("several settings: first pattern wins")
            << "socks=10.0.0.2:1080;http=10.0.0.1:8080" << true << "http"
            << "10.0.0.1"
            << "8080";
        // A bare address with the two-digit port 80 is not found.
        QTest::newRow("two-digit port") << "10.0.0.1:80" << false << ""
                                        << ""
                                        << "";
        QTest::newRow("address above 255") << "http=256.0.0.1:8080" << true << ""
                                           << "56.0.0.1"
                                           << "8080";
        QTest::newRow("port of six digits above 65535") << "http=10.0.0.1:12345678" << false << ""
                                                        << ""
                                                        << "";
        // The largest valid port is accepted, while a port with too many digits is not.
        QTest::newRow("port 65535") << "http=10.0.0.1:65535" << true << "http"
                                    << "10.0.0.1"
                                    << "65535";
        QTest::newRow("no address") << "http=proxy.example:8080" << false << ""
                                    << ""
                                    << "";
        QTest::newRow("empty") << "" << false << ""
                               << ""
                               << "";
    }

    void proxyText()
    {
        QFETCH(QString, text);
        QFETCH(bool, found);
        QFETCH(QString, protocol);
        QFETCH(QString, address);
        QFETCH(QString, port);

        const QString original = text;
        // The outputs start as "unchanged" so the test can see that a failed match writes nothing
        // to them.
        QString gotProtocol = "unchanged", gotAddress = "unchanged", gotPort = "unchanged";
        QCOMPARE(QCommonUtils::MatchRegular_ProxyPort(text, gotProtocol, gotAddress, gotPort),
                 found);
        // The input text must not be altered by the match.
        QCOMPARE(text, original);
        if (found) {
            QCOMPARE(gotProtocol, protocol);
            QCOMPARE(gotAddress, address);
            QCOMPARE(gotPort, port);
        } else {
            QCOMPARE(gotProtocol, QString("unchanged"));
            QCOMPARE(gotAddress, QString("unchanged"));
            QCOMPARE(gotPort, QString("unchanged"));
        }
    }

    void frameRateText_data()
    {
        QTest::addColumn<int>("divisor");
        QTest::addColumn<int>("dividend");
        QTest::addColumn<QString>("expected");
        QTest::newRow("25") << 1 << 25 << "25 FPS";
        // The rate is dividend divided by divisor: 30000 / 1001 = 29.97, and 25 / 2 gives 12.50. A
        // whole result such as 60000 / 1000 is written without decimals.
        QTest::newRow("29.97") << 1001 << 30000 << "29.97 FPS";
        QTest::newRow("23.98") << 1001 << 24000 << "23.98 FPS";
        QTest::newRow("12.50") << 2 << 25 << "12.50 FPS";
        QTest::newRow("exact multiple") << 1000 << 60000 << "60 FPS";
        QTest::newRow("zero rate") << 1 << 0 << "0 FPS";
        // A zero divisor gives an empty string rather than a division by zero.
        QTest::newRow("zero divisor") << 0 << 25 << "";
        // INT_MIN / -1 overflows an int, so the expected 2147483648 shows the division is done in
        // a wider type.
        QTest::newRow("no overflow") << -1 << INT_MIN << "2147483648 FPS";
    }

    void frameRateText()
    {
        QFETCH(int, divisor);
        QFETCH(int, dividend);
        QFETCH(QString, expected);
        QCOMPARE(QCommonUtils::ConvertFrameRatetoQString(divisor, dividend), expected);
    }

    void folderAccess()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QVERIFY(QCommonUtils::CheckDirectoryHasReadWritePermission(scratch.path()));
        QVERIFY(!QCommonUtils::CheckDirectoryHasReadWritePermission(scratch.filePath("missing")));

        QFile file(scratch.filePath("plain.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A plain file is not a folder, so it fails the check even though it can be read and
        // written.
        QVERIFY(!QCommonUtils::CheckDirectoryHasReadWritePermission(file.fileName()));

        if (::geteuid() == 0)
            return; // the super-user may write anywhere; the bits below do not bind it
        const QString readOnly = scratch.filePath("read-only");
        QVERIFY(QDir().mkdir(readOnly));
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(!QCommonUtils::CheckDirectoryHasReadWritePermission(readOnly));
        // Write permission is restored so QTemporaryDir can remove the folder at the end of the
        // test.
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The helper must answer false whatever the system setting.
    void darkModeIsNeverReported() { QVERIFY(!QCommonUtils::CheckCurrentSystemIsDarkMode()); }
};

QTEST_GUILESS_MAIN(tst_CommonUtilsHelpers)
#include "tst_commonutils_helpers.moc"
