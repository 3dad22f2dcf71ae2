// Toolkit list and description files reach the document parser only when a
// streaming pass finds them within the size and nesting limits.
#include "ToolkitFixtures.h"

#include "common/OutsideXml.h"
#include "toolkit/ToolKitRecord.h"
#include "toolkit/ToolKitXml.h"

#include <QtTest>

using namespace ToolkitFixtures;

// Each slot runs on its own, and limits runs once for every row that limits_data adds, reading
// that row's xml, accepted and reason.
class ToolkitXmlTest : public QObject
{
    Q_OBJECT

private slots:
    void limits_data();
    void limits();
    void readersRefuseWhatTheChecksRefuse();
    void filesAreReadOnlyUpToTheLimit();
};

void ToolkitXmlTest::limits_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("reason");

    const Fields fields{{"PRODUCTINFO_COMPANY", "V"}, {"Title", "Cutter"}};
    // The limit is converted to int so the padded descriptions can be built at exactly that size
    // and at one byte more.
    const int limit = int(OutsideXml::kMaxBytes);
    // The 64-level row passes and the 65-level row fails, which places the nesting limit at 64
    // levels.
    QTest::newRow("64 levels") << nestedXml(64) << true << QString();
    QTest::newRow("65 levels") << nestedXml(65) << false << "nested";
    // The description that crashed the document parser: 40,000 levels, 280 KB.
    QTest::newRow("40,000 levels") << nestedXml(40000) << false << "nested";
    // A description of exactly kMaxBytes is accepted, while one extra byte makes the check fail
    // with a message containing "larger than".
    QTest::newRow("exactly 1 MB") << paddedDescription(fields, limit) << true << QString();
    QTest::newRow("1 MB and a byte")
        << paddedDescription(fields, limit + 1) << false << "larger than";
    // An empty reason only requires refusal, because every string contains the empty string, so
    // any error text passes the contains check in limits.
    QTest::newRow("entities that would expand a billion times")
        << billionLaughs() << false << QString();
    QTest::newRow("not well-formed") << QByteArray("<a><b></a>") << false << QString();
    QTest::newRow("cut off") << QByteArray("<a><b>") << false << QString();
    QTest::newRow("empty") << QByteArray() << false << QString();
}

void ToolkitXmlTest::limits()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, accepted);
    QFETCH(QString, reason);

    QString error;
    QCOMPARE(OutsideXml::checkLimits(xml, &error), accepted);
    // An accepted row must leave the error empty, and a refused row must fill it in.
    QCOMPARE(error.isEmpty(), accepted);
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void ToolkitXmlTest::readersRefuseWhatTheChecksRefuse()
{
    QByteArray deepList = nestedXml(40000);
    // The first three bytes become a List opening tag named ToolKits, so readList sees the
    // 40,000-level document as a toolkit list.
    deepList.replace(0, 3, "<List Name=\"ToolKits\">");
    // The list is seeded with "untouched" so the test can show that a refused read leaves the
    // caller's output unchanged.
    QStringList entries{"untouched"};
    QString error;
    QVERIFY(!ToolKitXml::readList(deepList, &entries, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(entries, QStringList{"untouched"});

    ToolKitRecord record;
    QVERIFY(!ToolKitXml::readDescription(
        paddedDescription({{"Title", "Too big"}}, int(OutsideXml::kMaxBytes) + 1), &record,
        &error));
    QVERIFY(record.Title.isEmpty());

    // A good read replaces the earlier contents and trims each entry, so " a " comes back as "a".
    QVERIFY(ToolKitXml::readList(list({" a ", "b"}), &entries, &error));
    QCOMPARE(entries, (QStringList{"a", "b"}));
    QVERIFY(ToolKitXml::readDescription(description({{"Title", " Cutter "}, {"Title", "Last"}}),
                                        &record, &error));
    // When Title appears twice, the last value wins, even though the first was " Cutter ".
    QCOMPARE(record.Title, QString("Last"));
}

void ToolkitXmlTest::filesAreReadOnlyUpToTheLimit()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString big = folder.filePath("big.xml");
    QVERIFY(writeFile(big, paddedDescription({{"Title", "Big"}}, 3 * int(OutsideXml::kMaxBytes))));
    QByteArray bytes;
    QString error;
    QVERIFY(!OutsideXml::readFile(big, &bytes, &error));
    // The file is three times the limit, but readFile reads only kMaxBytes + 1 bytes, which is
    // enough to tell it is too big.
    QCOMPARE(bytes.size(), int(OutsideXml::kMaxBytes) + 1);
    QVERIFY(!OutsideXml::readFile(folder.filePath("missing.xml"), &bytes, &error));

    const QString fine = folder.filePath("fine.xml");
    QVERIFY(writeFile(fine, description({{"Title", "Fine"}})));
    // A file under the limit comes back byte for byte.
    QVERIFY2(OutsideXml::readFile(fine, &bytes, &error), qPrintable(error));
    QCOMPARE(bytes, description({{"Title", "Fine"}}));
}

QTEST_GUILESS_MAIN(ToolkitXmlTest)
#include "tst_toolkitxml.moc"
