#include "HelperTestSupport.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace HelperTestSupport;

// Runs the built helper program's translation as the application does, on
// small SRT files, with the installed translation engine.
class EdgeTtsTranslationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void translatesSrt_data();
    void translatesSrt();
    void unsupportedLanguageIsRefused_data();
    void unsupportedLanguageIsRefused();
    void translationFailures_data();
    void translationFailures();
    void missingTranslationEngine();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_dir;
};

void EdgeTtsTranslationTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFileInfo(helperPath()).isExecutable(), qPrintable(helperPath()));
}

void EdgeTtsTranslationTest::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void EdgeTtsTranslationTest::translatesSrt_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("translator");
    QTest::addColumn<QString>("houseWord");

    QTest::newRow("Spanish, bing") << "es"
                                   << "bing"
                                   << "casa";
    QTest::newRow("French through Spanish, goole") << "fr"
                                                   << "goole"
                                                   << "maison";
    QTest::newRow("Portuguese through Spanish, bing") << "pt"
                                                      << "bing"
                                                      << "casa";
}

void EdgeTtsTranslationTest::translatesSrt()
{
    QFETCH(QString, language);
    QFETCH(QString, translator);
    QFETCH(QString, houseWord);

    // Byte-order mark, CRLF, full stops in the times and numbers out of order.
    writeFile("in.srt", "\xEF\xBB\xBF"
                        "2\r\n00:00:01.500 --> 00:00:04.250\r\nThe house is big.\r\n\r\n"
                        "1\r\n00:00:05,000 --> 00:00:07,000\r\nTom & Jerry\r\n<eat> apples\r\n");
    const QString json = path("out." + language + ".json");
    const Run result = run(translation(language, path("in.srt"), json, translator));
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors));

    QFile file(json);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.indexOf("\"1\"") < bytes.indexOf("\"2\""));
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    QCOMPARE(root.keys(), (QStringList{"1", "2"}));
    const QJsonObject first = root.value("1").toObject();
    QCOMPARE(first.value("start_time").toInt(), 1500);
    QCOMPARE(first.value("end_time").toInt(), 4250);
    QCOMPARE(first.value("original_subtitle").toString(), QString("The house is big."));
    const QString translated = first.value("translated_subtitle").toString();
    QVERIFY2(translated.toLower().contains(houseWord), qPrintable(translated));
    const QJsonObject second = root.value("2").toObject();
    QCOMPARE(second.value("start_time").toInt(), 5000);
    QCOMPARE(second.value("original_subtitle").toString(), QString("Tom & Jerry\n<eat> apples"));
    QVERIFY(second.value("translated_subtitle").toString().contains("Tom &"));
    QCOMPARE(second.value("translated_subtitle").toString().count('\n'), 1);
}

void EdgeTtsTranslationTest::unsupportedLanguageIsRefused_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "de";
    QTest::newRow("Chinese") << "zh-Hans";
    QTest::newRow("English") << "en";
    QTest::newRow("empty") << "";
}

void EdgeTtsTranslationTest::unsupportedLanguageIsRefused()
{
    QFETCH(QString, language);
    writeFile("in.srt", "1\n00:00:01,000 --> 00:00:02,000\nhello\n");
    const Run result = run(translation(language, path("in.srt"), path("refused.json")));
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.errors.contains(QString("unsupported language \"%1\"").arg(language)),
             qPrintable(result.errors));
    QVERIFY(!QFile::exists(path("refused.json")));
}

void EdgeTtsTranslationTest::translationFailures_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("missing input") << "missing.srt"
                                   << "failed.json"
                                   << "does not exist" << 3;
    QTest::newRow("no blocks") << "empty.srt"
                               << "failed.json"
                               << "holds no subtitle blocks" << 3;
    QTest::newRow("output folder missing") << "one.srt"
                                           << "nowhere/failed.json"
                                           << "cannot write the output file" << 1;
}

void EdgeTtsTranslationTest::translationFailures()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, message);
    QFETCH(int, exitCode);
    writeFile("empty.srt", "\xEF\xBB\xBF\r\n");
    writeFile("one.srt", "1\n00:00:01,000 --> 00:00:02,000\nhello\n");
    const Run result = run(translation("es", path(input), path(output)));
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.errors.contains(message), qPrintable(result.errors));
    QVERIFY(!QFile::exists(path(output)));
    QVERIFY2(!result.output.contains("translating"), qPrintable(result.output));
}

void EdgeTtsTranslationTest::missingTranslationEngine()
{
    writeFile("in.srt", "1\n00:00:01,000 --> 00:00:02,000\nhello\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", path("no-programs-here"));
    const Run result =
        run(translation("es", path("in.srt"), path("unreached.json")), QString(), environment);
    // Another attempt, once the engine is installed, may succeed.
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.errors.contains("\"apertium\" is not installed"), qPrintable(result.errors));
    QVERIFY(!QFile::exists(path("unreached.json")));
}

QTEST_GUILESS_MAIN(EdgeTtsTranslationTest)
#include "tst_edgetts_translation.moc"
