/*
 * Tests the interface-language handling in two ways: directly through the static InterfaceLanguage
 * helpers, and through a live main window. The static tests give readConfig a language list file,
 * give isSafeCode single codes, give resolve a fixture folder and give storedValueAfter a
 * stored/applied pair, then compare the results with the data rows. The window tests drive
 * TopWidget through its language menu or loadLanguage, then read the settings store, the menu
 * texts and the URLs handed to the desktop. The window, m_urls and g_AppDirPath are shared by all
 * tests. A test that points the program at a scratch folder or away from English restores both
 * before it returns.
 */
#include "app/InterfaceLanguage.h"
#include "app/MainWidget.h"
#include "app/TopWidget.h"
#include "common/GlobalUserData.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "dialogs/ContactUsDialog.h"
#include "resources/HalcrestResources.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/LabelButton.h"
#include "widgets/ModalResponder.h"

#include <QAction>
#include <QDate>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QtTest>

#include "TestSupport.h"

using MyQtCustom::ModalResponder;
using MyQtCustom::QCommonUtils;

namespace {

// Reads from the same organisation and application store that initTestCase names, so a test sees
// what the program wrote. A key that is not set yields an empty string.
QString setting(const QString &key)
{
    return QSettings("Velmorin", "Halcrest").value(key).toString();
}

// Writes into that store. Tests use it to preset values before the program reads them, such as the
// language or the date of the last update check.
void setSetting(const QString &key, const QString &value)
{
    QSettings("Velmorin", "Halcrest").setValue(key, value);
}

// Matches an action by its exact visible text, so a lookup only succeeds in the language now
// applied. Returns the first match, or null when no action matches.
QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

// Opens the addresses the program hands to the desktop, so a test sees them.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Every URL opened through QDesktopServices for http or https, in order. Tests clear it right
    // before the action they check.
    QList<QUrl> opened;

public slots:
    // Invoked by name through setUrlHandler, so it must stay a slot named open that takes a QUrl.
    void open(const QUrl &url) { opened << url; }
};

// The interface language: the language list, the codes that reach file
// names, the choice kept across restarts and the switch of every text.
class InterfaceLanguageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void languageList_data();
    void languageList();
    void safeCodes_data();
    void safeCodes();
    void resolvedCodes_data();
    void resolvedCodes();
    void storedValues_data();
    void storedValues();
    void switchingRetranslates();
    void addressesFollowTheLanguage_data();
    void addressesFollowTheLanguage();
    void longCodeSurvivesRestart();
    void unsafeCodeIsRefused();

private:
    // Triggers the language-menu entry whose text is `name`. With no such entry it records a
    // failure that names the entry and triggers nothing.
    void choose(const QString &name);
    // An application folder whose "Lang" holds `files`, with the English
    // program file copied from the build.
    QString fixtureFolder(const QStringList &files, const QByteArray &config);

    // Created in initTestCase, deleted in cleanupTestCase.
    MainWidget *m_window = nullptr;
    UrlCatcher m_urls;
    // Holds the per-test fixture folders and the list files written by languageList.
    QTemporaryDir m_scratch;
    // The build's application folder with the shipped Lang files. Tests that move g_AppDirPath
    // elsewhere set it back to this.
    QString m_appDir;
};

void InterfaceLanguageTest::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    halcrestInitResources();
    // Names the program's default settings store with the same two names that setting() and
    // setSetting() pass.
    QCommonUtils::InitName("Velmorin", "Halcrest");
    m_appDir = TestSupport::appDir();
    g_AppDirPath = m_appDir;
    // The switching tests need the shipped Chinese file to load.
    QVERIFY(QFileInfo::exists(m_appDir + "/Lang/Lang_ZH.qm"));
    // No update check from the start-up timer.
    setSetting("LastCheckUpgradeDate1", QDate::currentDate().toString("yyyy-MM-dd"));
    // Starts every run in English, whatever an earlier run stored.
    setSetting("Language", "EN");
    // Sends http and https openings to m_urls and not to a browser until cleanupTestCase unsets
    // the handlers.
    QDesktopServices::setUrlHandler("https", &m_urls, "open");
    QDesktopServices::setUrlHandler("http", &m_urls, "open");
    m_window = new MainWidget;
    m_window->show();
    // Leaves the start page before any test, so each test finds the same page and title-bar menu.
    m_window->openproject_slots("EasyMode");
}

void InterfaceLanguageTest::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    delete m_window;
}

void InterfaceLanguageTest::choose(const QString &name)
{
    QMenu *menu = m_window->topWidget()->languageMenu();
    QAction *action = entry(menu, name);
    QVERIFY2(action, qPrintable(name));
    action->trigger();
}

QString InterfaceLanguageTest::fixtureFolder(const QStringList &files, const QByteArray &config)
{
    // One folder per test function, named after it. A data-driven test reuses the same folder for
    // every row. QFile::copy does not overwrite, so files from the first row stay in place.
    const QString folder = m_scratch.filePath(QTest::currentTestFunction());
    QDir().mkpath(folder + "/Lang");
    // English is always present, matching the fallback to EN that resolvedCodes expects.
    QFile::copy(m_appDir + "/Lang/Lang_EN.qm", folder + "/Lang/Lang_EN.qm");
    for (const QString &file : files)
        QFile::copy(m_appDir + "/Lang/Lang_ZH.qm", folder + "/Lang/" + file);
    TestSupport::writeFile(folder + "/Lang/Lang_config", config);
    return folder;
}

void InterfaceLanguageTest::languageList_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("shipped") << QByteArray("EN=English\nZH=中文\n") << QStringList{"EN", "ZH"}
                             << QStringList{"English", "中文"};
    QTest::newRow("blank line in the middle")
        << QByteArray("EN=English\n\nZH=中文\n") << QStringList{"EN", "ZH"}
        << QStringList{"English", "中文"};
    // Whitespace and CR line ends are expected to be trimmed: " ZH = 中文 \r" reads as code ZH with
    // name 中文. The line of blanks is skipped.
    QTest::newRow("line of blanks, CRLF ends")
        << QByteArray("EN=English\r\n   \r\n ZH = 中文 \r\n") << QStringList{"EN", "ZH"}
        << QStringList{"English", "中文"};
    // The expected name is English, not English=UK, so text after a second '=' is expected to be
    // dropped.
    QTest::newRow("two equals signs")
        << QByteArray("EN=English=UK\n") << QStringList{"EN"} << QStringList{"English"};
    // A line with no '=' is skipped and reading goes on, so ZH after it still counts.
    QTest::newRow("line without equals sign")
        << QByteArray("EN=English\nChinese\nZH=中文") << QStringList{"EN", "ZH"}
        << QStringList{"English", "中文"};
    // With no file, the list still offers English alone.
    QTest::newRow("missing file") << QByteArray() << QStringList{"EN"} << QStringList{"English"};
}

void InterfaceLanguageTest::languageList()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, names);
    const QString path = m_scratch.filePath("Lang_config");
    // Removed first so the missing-file row does not find a file left by an earlier row.
    QFile::remove(path);
    if (!content.isEmpty())
        QVERIFY(TestSupport::writeFile(path, content));
    QStringList readCodes;
    QStringList readNames;
    for (const InterfaceLanguage::Entry &entry : InterfaceLanguage::readConfig(path)) {
        readCodes << entry.code;
        readNames << entry.name;
    }
    QCOMPARE(readCodes, codes);
    QCOMPARE(readNames, names);
}

void InterfaceLanguageTest::safeCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("safe");
    // Per these rows, a code is safe when its language part is exactly two letters, optionally
    // followed by '-' or '_' and a region of 2 to 4 letters or digits. So zh_Hans and es-419 pass,
    // while ZH-A, ZH-HANSX and ZH-a/b fail.
    QTest::newRow("two letters") << "ZH" << true;
    QTest::newRow("region") << "pt-BR" << true;
    QTest::newRow("script") << "zh_Hans" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("one letter") << "Z" << false;
    QTest::newRow("three letters") << "ZHO" << false;
    QTest::newRow("parent folder") << "../ZH" << false;
    QTest::newRow("folder in region") << "ZH-a/b" << false;
    QTest::newRow("region too long") << "ZH-HANSX" << false;
    QTest::newRow("numeric region") << "es-419" << true;
    QTest::newRow("region too short") << "ZH-A" << false;
    QTest::newRow("separator alone") << "ZH-" << false;
    QTest::newRow("digit in the language") << "Z1" << false;
    QTest::newRow("other separator") << "ZH.TW" << false;
}

void InterfaceLanguageTest::safeCodes()
{
    QFETCH(QString, code);
    QFETCH(bool, safe);
    QCOMPARE(InterfaceLanguage::isSafeCode(code), safe);
}

void InterfaceLanguageTest::resolvedCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("applied");
    // Case is folded to upper, so zh loads Lang_ZH.qm.
    QTest::newRow("lower case") << "zh"
                                << "ZH";
    // A region without its own file falls back to its two-letter language: zh_CN becomes ZH.
    QTest::newRow("region without its own file") << "zh_CN"
                                                 << "ZH";
    // A file for the whole code wins: pt-br becomes PT-BR because Lang_PT-BR.qm exists.
    QTest::newRow("region with its own file") << "pt-br"
                                              << "PT-BR";
    // There is no fallback from a language to a file for one of its regions. PT finds no
    // Lang_PT.qm and ends at EN.
    QTest::newRow("language of a region only") << "PT"
                                               << "EN";
    QTest::newRow("no file") << "FR"
                             << "EN";
    // A code that is not safe resolves to EN.
    QTest::newRow("outside the folder") << "../Lang/ZH"
                                        << "EN";
}

void InterfaceLanguageTest::resolvedCodes()
{
    QFETCH(QString, code);
    QFETCH(QString, applied);
    // The list file names only English, yet zh resolves to ZH, so resolve is expected to go by the
    // files in the folder, not by the list.
    const QString folder = fixtureFolder({"Lang_ZH.qm", "Lang_PT-BR.qm"}, "EN=English\n");
    QCOMPARE(InterfaceLanguage::resolve(folder + "/Lang", code), applied);
}

void InterfaceLanguageTest::storedValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("applied");
    QTest::addColumn<QString>("after");
    // storedValueAfter replaces the stored language but keeps its region. With nothing stored, the
    // result is just the applied code.
    QTest::newRow("nothing stored") << ""
                                    << "ZH"
                                    << "ZH";
    // zh_CN stored and ZH applied give ZH_CN: upper case, with the region kept.
    QTest::newRow("region kept") << "zh_CN"
                                 << "ZH"
                                 << "ZH_CN";
    // ZH_CN stored and EN applied give EN_CN, even though no EN_CN file exists.
    QTest::newRow("other language keeps region") << "ZH_CN"
                                                 << "EN"
                                                 << "EN_CN";
    // An applied code with its own region replaces the stored value whole: EN and PT-BR give
    // PT-BR.
    QTest::newRow("long code whole") << "EN"
                                     << "PT-BR"
                                     << "PT-BR";
    // PT-BR stored and ZH applied give ZH-BR, keeping the '-' separator and the region.
    QTest::newRow("long code replaced") << "PT-BR"
                                        << "ZH"
                                        << "ZH-BR";
}

void InterfaceLanguageTest::storedValues()
{
    QFETCH(QString, stored);
    QFETCH(QString, applied);
    QFETCH(QString, after);
    QCOMPARE(InterfaceLanguage::storedValueAfter(stored, applied), after);
}

void InterfaceLanguageTest::switchingRetranslates()
{
    TopWidget *bar = m_window->topWidget();
    // The shipped list, in the order of its file.
    QCOMPARE(bar->languageNames(), QStringList({"English", "中文"}));
    QCOMPARE(bar->languageCodes(), QStringList({"EN", "ZH"}));

    choose("中文");
    QVERIFY(IsUILanguageZH());
    // Both the Language and the Lang keys are expected to be written on a switch.
    QCOMPARE(setting("Language"), QString("ZH"));
    QCOMPARE(setting("Lang"), QString("ZH"));
    // Start-up after a restart asks for the same language.
    QCOMPARE(InterfaceLanguage::startupCode(), QString("ZH"));
    QVERIFY(entry(bar->mainMenu(), "访问官网"));
    QVERIFY(entry(bar->mainMenu(), "导出日志"));
    QCOMPARE(bar->menuButton()->textLabel()->text(), QString("菜单"));
    QCOMPARE(bar->toolTabs().first()->text(), QString("生成"));
    QCOMPARE(m_window->windowTitle(), QString("Dorvel 字幕"));
    // Qt's own texts come from its Chinese file.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("取消"));
    // The tools mode keeps its five entries, in Chinese.
    QStringList visible;
    // Hidden entries and separators are skipped, so the list is exactly what a user sees in this
    // mode.
    for (QAction *action : bar->mainMenu()->actions())
        if (action->isVisible() && !action->isSeparator())
            visible << action->text();
    QCOMPARE(visible, QStringList({"访问官网", "联系我们", "检查更新", "语言", "导出日志"}));

    choose("English");
    QVERIFY(!IsUILanguageZH());
    QCOMPARE(setting("Language"), QString("EN"));
    QVERIFY(entry(bar->mainMenu(), "Visit website"));
    QCOMPARE(bar->menuButton()->textLabel()->text(), QString("Menu"));
    // Switching back also drops Qt's Chinese translator, so Cancel returns to English.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancel"));
    // The list is built once: a second skin pass adds nothing.
    bar->loadSkin();
    QCOMPARE(bar->languageMenu()->actions().size(), 2);
}

void InterfaceLanguageTest::addressesFollowTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("productPath");
    QTest::addColumn<QString>("supportPath");
    QTest::newRow("English") << "English"
                             << "/obrel/"
                             << "/support/index.html";
    QTest::newRow("Chinese") << "中文"
                             << "/zh/obrel/"
                             << "/zh/support/index.html";
}

void InterfaceLanguageTest::addressesFollowTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, productPath);
    QFETCH(QString, supportPath);
    choose(language);
    // Taken after the switch. Each row's expected URL is this base plus its path, for example base
    // + /zh/obrel/ for Chinese.
    const QString base = QCommonUtils::GetWebServerBaseUrl();
    m_urls.opened.clear();
    m_window->topWidget()->homepageAction_slots();
    QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(base + productPath)});

    // The contact dialog's link is followed as a click on it does.
    m_urls.opened.clear();
    ModalResponder responder;
    // Registered before the dialog is opened, so the answer is ready when the modal dialog
    // appears.
    responder.answerNext([](QWidget *modal) {
        auto *dialog = qobject_cast<ContactUsDialog *>(modal);
        QVERIFY(dialog);
        const QRegularExpressionMatch link =
            QRegularExpression("href=\"([^\"]+)\"").match(dialog->introLabel()->text());
        QVERIFY(link.hasMatch());
        // The first href in the intro text is passed to linkActivated. The dialog's handling of
        // that signal is what makes the opening that m_urls records.
        emit dialog->introLabel()->linkActivated(link.captured(1));
        ModalResponder::clickChildNamed("closeButton")(modal);
    });
    m_window->topWidget()->contactusAction_slots();
    // Fails if no modal dialog appeared to take the answer.
    QVERIFY(responder.allAnswered());
    QCOMPARE(m_urls.opened, QList<QUrl>{QUrl(base + supportPath)});
    // Back to English for the tests that follow, whichever row ran.
    choose("English");
}

void InterfaceLanguageTest::longCodeSurvivesRestart()
{
    // The fixture's list holds a five-character code, PT-BR, beside EN and ZH.
    g_AppDirPath = fixtureFolder({"Lang_PT-BR.qm", "Lang_ZH.qm"},
                                 "EN=English\nPT-BR=Português (Brasil)\nZH=中文\n");
    TopWidget *bar = m_window->topWidget();
    // A lower-case request is expected to be stored and applied upper-cased.
    bar->loadLanguage("pt-BR", true);
    QCOMPARE(setting("Language"), QString("PT-BR"));
    QCOMPARE(GlobalUserData::getInstance()->language(), QString("PT-BR"));
    // A restart applies the whole code again, not its first two letters.
    QCOMPARE(InterfaceLanguage::startupCode(), QString("PT-BR"));
    QCOMPARE(
        InterfaceLanguage::resolve(InterfaceLanguage::folder(), InterfaceLanguage::startupCode()),
        QString("PT-BR"));

    // A region of its own file falls back to its language and is kept.
    setSetting("Language", "zh_CN");
    // Simulates a restart by taking startupCode from the stored zh_CN. With no ZH_CN file, ZH
    // loads, but the stored value keeps its region as ZH_CN.
    bar->loadLanguage(InterfaceLanguage::startupCode(), true);
    QCOMPARE(GlobalUserData::getInstance()->language(), QString("ZH"));
    QCOMPARE(setting("Language"), QString("ZH_CN"));
    bar->loadLanguage("EN", true);
    // Later choices keep the region, following storedValueAfter: EN gives EN_CN.
    QCOMPARE(setting("Language"), QString("EN_CN"));
    g_AppDirPath = m_appDir;
    // Restores the build folder and English, the state the other tests assume.
    bar->loadLanguage("EN", true);
}

void InterfaceLanguageTest::unsafeCodeIsRefused()
{
    // A language file planted outside the Lang folder is never loaded.
    const QString folder = fixtureFolder({}, "EN=English\n");
    // The Chinese file sits one level above Lang, reachable only through a '..' in the code.
    QVERIFY(QFile::copy(m_appDir + "/Lang/Lang_ZH.qm", folder + "/Lang_ZH.qm"));
    g_AppDirPath = folder;
    // Stored as ZH first, so the expected EN below shows that the refused code overwrote the
    // setting with the fallback.
    setSetting("Language", "ZH");
    TopWidget *bar = m_window->topWidget();
    bar->loadLanguage("../ZH", true);
    QCOMPARE(setting("Language"), QString("EN"));
    QCOMPARE(setting("Lang"), QString("EN"));
    // The menu is still English, so nothing from the planted file was loaded.
    QVERIFY(entry(bar->mainMenu(), "Visit website"));
    g_AppDirPath = m_appDir;
}

// QTEST_MAIN creates a full QApplication, which the window's widgets need.
QTEST_MAIN(InterfaceLanguageTest)
#include "tst_interfacelanguage.moc"
