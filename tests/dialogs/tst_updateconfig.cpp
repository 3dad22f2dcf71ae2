/*
 * Tests the update configuration reader by writing XML into a scratch directory, reading it back
 * through UpdateConfig::read with an automatic-check flag and an interface language, and comparing
 * the chosen version, the kept items and the offered item. The data-driven rows build documents
 * from the fixture helpers. Each fixture entry is a byte array, so several entries can be
 * concatenated into one document. The size and nesting rows also check that a failed read reports
 * false and leaves the default version "0.0.0".
 */
#include "dialogs/UpdateConfig.h"

#include "DialogFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

using Item = DialogFixtures::ConfigItem;

namespace {

// One platform entry with a name, a last version, an optional automatic-check version and its
// items; entries are byte arrays, so rows join several with +.
QByteArray entry(const QString &name, const QString &last, const QString &autoCheck,
                 const QList<Item> &items)
{
    return DialogFixtures::platformEntry(name, last, autoCheck, items);
}

QByteArray document(const QByteArray &entries)
{
    return DialogFixtures::updateDocument(entries);
}

// Collects Ver in the reader's own order, so a comparison with a list checks both which items were
// kept and how they were sorted.
QStringList versions(const UpdateConfig &config)
{
    QStringList result;
    for (const VerItem &item : config.items())
        result << item.Ver;
    return result;
}

} // namespace

// Needed so QList<Item> can be a QTest column and be fetched with QFETCH.
Q_DECLARE_METATYPE(QList<Item>)

// The reader of the update configuration: which entry, which version, which
// items, in which order.
class tst_UpdateConfig : public QObject
{
    Q_OBJECT

private:
    // Every read writes the same file in this directory, so a test sees only the text it wrote
    // last.
    QTemporaryDir m_scratch;

    // Returns the config even when reading failed; the error text is dropped, and `ok` is set only
    // when a pointer is given.
    UpdateConfig readText(const QByteArray &xml, bool automatic, const QString &language,
                          bool *ok = nullptr)
    {
        const QString path = m_scratch.filePath("upgrade.config");
        QFile file(path);
        // Truncate, or a shorter document would keep the tail of a longer one written by an
        // earlier row.
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(xml);
        file.close();
        UpdateConfig config;
        QString error;
        const bool read = config.read(path, automatic, language, &error);
        if (ok)
            *ok = read;
        return config;
    }

private slots:
    void offeredVersion_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("chosen");

        const QList<Item> items{{"1.1", "EN", "a"}};
        QTest::newRow("this platform") << entry("linux", "1.1", {}, items) << false << "1.1";
        QTest::newRow("name in any case") << entry("Linux", "1.1", {}, items) << false << "1.1";
        QTest::newRow("other platforms skipped")
            << entry("mac", "2.0", {}, items) + entry("windows", "3.0", {}, items) << false
            << "0.0.0";
        QTest::newRow("daily check takes its own version")
            << entry("linux", "1.1", "1.0.41", items) << true << "1.0.41";
        QTest::newRow("a check on request takes the last version")
            << entry("linux", "1.1", "1.0.41", items) << false << "1.1";
        // This row and the next pass an empty and a default QString, and both expect the last
        // version.
        QTest::newRow("empty daily version falls back")
            << entry("linux", "1.1", "", items) << true << "1.1";
        QTest::newRow("missing daily version falls back")
            << entry("linux", "1.1", {}, items) << true << "1.1";
        // Two entries for this platform: the later one, 1.2, is the one chosen.
        QTest::newRow("a later entry replaces the version")
            << entry("linux", "1.1", {}, items) + entry("linux", "1.2", {}, {{"1.2", "EN", "b"}})
            << false << "1.2";
    }

    void offeredVersion()
    {
        QFETCH(QByteArray, entries);
        QFETCH(bool, automatic);
        QFETCH(QString, chosen);
        bool ok = false;
        const UpdateConfig config = readText(document(entries), automatic, "EN", &ok);
        QVERIFY(ok);
        QCOMPARE(config.chosenVersion(), chosen);
    }

    // Versions compare part by part as numbers. So 1.0.259 > 1.0.41 > 1.0.9, where text order
    // would put "1.0.9" above "1.0.41".
    void itemsNewestFirstByParts()
    {
        const QList<Item> items{{"1.0.41", "EN", "x"},
                                {"1.0.9", "EN", "x"},
                                {"1.1", "EN", "x"},
                                {"1.0.259", "EN", "x"},
                                {"1.1.3", "EN", "x"}};
        const UpdateConfig config =
            readText(document(entry("linux", "1.1", {}, items)), false, "EN");
        QCOMPARE(versions(config), (QStringList{"1.1.3", "1.1", "1.0.259", "1.0.41", "1.0.9"}));
        // The offered item is the one matching LastVersion "1.1", not the newest one, 1.1.3.
        QVERIFY(config.offeredItem());
        QCOMPARE(config.offeredItem()->Ver, QString("1.1"));
    }

    void language_data()
    {
        QTest::addColumn<QList<Item>>("items");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("kept");

        const QList<Item> both{{"1.1", "EN", "x"}, {"1.2", "ZH", "x"}};
        QTest::newRow("interface language") << both << "ZH" << QStringList{"1.2"};
        QTest::newRow("codes ignore case")
            << QList<Item>{{"1.1", "en", "x"}} << "EN" << QStringList{"1.1"};
        QTest::newRow("English when none in the language") << both << "FR" << QStringList{"1.1"};
        QTest::newRow("nothing when neither")
            << QList<Item>{{"1.2", "ZH", "x"}} << "EN" << QStringList{};
        // DE has its own item, so the EN item is dropped even though its version is newer.
        QTest::newRow("no English stand-in beside the language's own")
            << QList<Item>{{"1.1", "EN", "x"}, {"1.0.50", "DE", "x"}} << "DE"
            << QStringList{"1.0.50"};
    }

    void language()
    {
        QFETCH(QList<Item>, items);
        QFETCH(QString, language);
        QFETCH(QStringList, kept);
        const UpdateConfig config =
            readText(document(entry("linux", "1.1", {}, items)), false, language);
        QCOMPARE(versions(config), kept);
    }

    void itemFields()
    {
        const QByteArray xml = "<U><P Name=\"linux\" LastVersion=\"1.1\">"
                               "<V Ver=\"1.1\" Size=\"80 MB\" ReleaseDate=\"2024-06-01\" "
                               "IsMustUpdate=\"1\" Lang=\"EN\" DLURL=\"https://h/a.deb\" "
                               "DLMD5=\"0123abcd\">"
                               "<L Info=\"Faster export\"/><!-- note --><L Info=\"&lt;b&gt;\"/>"
                               "</V></P></U>";
        const UpdateConfig config = readText(xml, false, "EN");
        QCOMPARE(config.items().size(), 1);
        const VerItem &item = config.items().first();
        QCOMPARE(item.Size, QString("80 MB"));
        QCOMPARE(item.ReleaseDate, QString("2024-06-01"));
        QCOMPARE(item.IsMustUpdate, QString("1"));
        QCOMPARE(item.DLURL, QString("https://h/a.deb"));
        QCOMPARE(item.DLMD5, QString("0123abcd"));
        // A comment between the lines is an empty line; markup stays text.
        QCOMPARE(item.Info, QString("Faster export\n\n<b>\n"));
    }

    void sizeAndNestingLimits_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("read");
        const QByteArray fine = document(entry("linux", "1.1", {}, {{"1.1", "EN", "a"}}));
        // 1024 * 1024 bytes is the largest size read; one byte more fails.
        QTest::newRow("exactly 1 MB") << DialogFixtures::paddedConfig(fine, 1024 * 1024) << true;
        QTest::newRow("1 MB and a byte")
            << DialogFixtures::paddedConfig(fine, 1024 * 1024 + 1) << false;
        // The document, the platform entry and 62 more levels.
        QTest::newRow("64 levels") << DialogFixtures::deepConfig(62) << true;
        QTest::newRow("65 levels") << DialogFixtures::deepConfig(63) << false;
        QTest::newRow("40,000 levels") << DialogFixtures::deepConfig(40000) << false;
        // A document cut off inside a start tag fails to read.
        QTest::newRow("cut off") << QByteArray("<Update><Platform Name=\"linux\"") << false;
    }

    // The file comes from the web server: the document parser sees it only
    // within the limits, so no file can exhaust its stack.
    void sizeAndNestingLimits()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, read);
        // Starts opposite to the expected result, so a read that never sets `ok` cannot pass.
        bool ok = !read;
        const UpdateConfig config = readText(xml, false, "EN", &ok);
        QCOMPARE(ok, read);
        QCOMPARE(config.chosenVersion(), QString(read ? "1.1" : "0.0.0"));
    }

    void missingFile()
    {
        UpdateConfig missing;
        QString error;
        QVERIFY(!missing.read(m_scratch.filePath("absent.config"), false, "EN", &error));
        // A failed read must also explain itself through the error text.
        QVERIFY(!error.isEmpty());
    }
};

// Needs no GUI application: the reader is tested without one.
QTEST_GUILESS_MAIN(tst_UpdateConfig)
#include "tst_updateconfig.moc"
