/*
 * Checks the proxy dialog against the settings store: how it reads the stored switch, type, server
 * and port, and what turning the check box on and off shows and writes. It also checks that typing
 * and picking store each change at once. Settings are cleared before each test and the stored
 * record is compared directly, so a field shown empty is told apart from a key that was removed.
 */
#include "dialogs/ProxySettingWidget.h"

#include "DialogFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

using DialogFixtures::setSetting;
using DialogFixtures::setting;

namespace {

// Tests for presence, not value, so an absent key differs from one stored empty.
bool isStored(const QString &key)
{
    const QSettings settings("Velmorin", "Halcrest");
    return settings.contains(key);
}

// inputsEnabled and inputsDisabled are not each other's negation: a mix of enabled and disabled
// inputs fails both, so each check needs all three inputs to agree.
bool inputsEnabled(const ProxySettingWidget &dialog)
{
    return dialog.protocalComboBox()->isEnabled() && dialog.serverLineEdit()->isEnabled() &&
           dialog.portLineEdit()->isEnabled();
}

bool inputsDisabled(const ProxySettingWidget &dialog)
{
    return !dialog.protocalComboBox()->isEnabled() && !dialog.serverLineEdit()->isEnabled() &&
           !dialog.portLineEdit()->isEnabled();
}

void storeProxy(const QString &enabled)
{
    // Type 2 is shown as SOCKS5, as switchingOnRestoresTheStoredProxy checks.
    setSetting("Proxy_enabled", enabled);
    setSetting("Proxy_protocal", "2");
    setSetting("Proxy_server", "10.0.0.8");
    setSetting("Proxy_port", "1080");
}

} // namespace

// The proxy record: what the dialog shows for what is stored, what switching
// it on and off does, and what typing stores.
class tst_ProxySettingWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DialogFixtures::initProgram(); }
    void init() { DialogFixtures::clearSettings(); }

    void emptyStore()
    {
        ProxySettingWidget dialog(nullptr);
        QVERIFY(!dialog.enabledCheckBox()->isChecked());
        QVERIFY(inputsDisabled(dialog));
        QVERIFY(dialog.serverLineEdit()->text().isEmpty());
        QVERIFY(dialog.portLineEdit()->text().isEmpty());
        // HTTP is the type shown when nothing is stored.
        QCOMPARE(dialog.protocalComboBox()->currentText(), QString("HTTP"));
        QCOMPARE(dialog.size(), QSize(360, 386));
        QVERIFY(QSettings("Velmorin", "Halcrest").allKeys().isEmpty());
    }

    void storedType_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("HTTPS") << "1"
                               << "HTTPS";
        // A stored index past the end of the list shows SOCKS5, while a negative or non-numeric
        // text shows HTTP; in every row the stored text is left as it was.
        QTest::newRow("beyond the list") << "7"
                                         << "SOCKS5";
        QTest::newRow("negative") << "-3"
                                  << "HTTP";
        QTest::newRow("not a number") << "socks"
                                      << "HTTP";
    }

    void storedType()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        setSetting("Proxy_protocal", stored);
        ProxySettingWidget dialog(nullptr);
        QCOMPARE(dialog.protocalComboBox()->currentText(), shown);
        QCOMPARE(setting("Proxy_protocal"), stored);
    }

    void storedSwitch_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("on");
        // Only 1 turns the proxy on; TRUE counts as off here, unlike the preferences'
        // AutoCheckUpdate.
        QTest::newRow("1") << "1" << true;
        QTest::newRow("TRUE") << "TRUE" << false;
        QTest::newRow("0") << "0" << false;
    }

    void storedSwitch()
    {
        QFETCH(QString, stored);
        QFETCH(bool, on);
        storeProxy(stored);
        ProxySettingWidget dialog(nullptr);
        QCOMPARE(dialog.enabledCheckBox()->isChecked(), on);
        // Off disables and blanks all three inputs; the server and port are still read back from
        // the store below.
        QVERIFY(on ? inputsEnabled(dialog) : inputsDisabled(dialog));
        QCOMPARE(dialog.serverLineEdit()->text(), on ? QString("10.0.0.8") : QString());
        QCOMPARE(dialog.portLineEdit()->text(), on ? QString("1080") : QString());
        // Off only hides the record on screen.
        QCOMPARE(setting("Proxy_server"), QString("10.0.0.8"));
        QCOMPARE(setting("Proxy_port"), QString("1080"));
    }

    void switchingOnRestoresTheStoredProxy()
    {
        storeProxy("0");
        ProxySettingWidget dialog(nullptr);
        // Clicking to switch on writes 1 and fills the inputs from the store without rewriting the
        // server, port or type.
        dialog.enabledCheckBox()->click();
        QCOMPARE(setting("Proxy_enabled"), QString("1"));
        QVERIFY(inputsEnabled(dialog));
        QCOMPARE(dialog.serverLineEdit()->text(), QString("10.0.0.8"));
        QCOMPARE(dialog.portLineEdit()->text(), QString("1080"));
        QCOMPARE(dialog.protocalComboBox()->currentText(), QString("SOCKS5"));
        QCOMPARE(setting("Proxy_server"), QString("10.0.0.8"));
        QCOMPARE(setting("Proxy_port"), QString("1080"));
        QCOMPARE(setting("Proxy_protocal"), QString("2"));
    }

    void switchingOffKeepsTheRecord()
    {
        storeProxy("1");
        ProxySettingWidget dialog(nullptr);
        // Switching off writes 0 and blanks the fields, but the server and port keys survive.
        dialog.enabledCheckBox()->click();
        QCOMPARE(setting("Proxy_enabled"), QString("0"));
        QVERIFY(inputsDisabled(dialog));
        QVERIFY(dialog.serverLineEdit()->text().isEmpty());
        QVERIFY(dialog.portLineEdit()->text().isEmpty());
        QCOMPARE(setting("Proxy_server"), QString("10.0.0.8"));
        QCOMPARE(setting("Proxy_port"), QString("1080"));
    }

    void nothingStoredAndNoSystemProxyWritesNothing()
    {
        ProxySettingWidget dialog(nullptr);
        // With no stored record and no system proxy in the test environment, switching on writes
        // only Proxy_enabled.
        dialog.enabledCheckBox()->click();
        QVERIFY(inputsEnabled(dialog));
        QVERIFY(dialog.serverLineEdit()->text().isEmpty());
        QCOMPARE(setting("Proxy_enabled"), QString("1"));
        QVERIFY(!isStored("Proxy_server"));
        QVERIFY(!isStored("Proxy_port"));
        QVERIFY(!isStored("Proxy_protocal"));
    }

    void typingStoresEveryKeystroke()
    {
        setSetting("Proxy_enabled", "1");
        ProxySettingWidget dialog(nullptr);
        dialog.show();
        // Each keystroke writes the whole field text, so "proxy.lan" is stored and a backspace
        // then stores "proxy.la".
        QTest::keyClicks(dialog.serverLineEdit(), "proxy.lan");
        QCOMPARE(setting("Proxy_server"), QString("proxy.lan"));
        QTest::keyClick(dialog.serverLineEdit(), Qt::Key_Backspace);
        QCOMPARE(setting("Proxy_server"), QString("proxy.la"));
        // The port field accepts the letter o as typed and stores "8o8" unchanged.
        QTest::keyClicks(dialog.portLineEdit(), "8o8");
        QCOMPARE(setting("Proxy_port"), QString("8o8"));
        // Setting the index alone stores nothing; only activated writes the index as text, here
        // "1".
        dialog.protocalComboBox()->setCurrentIndex(1);
        QVERIFY(!isStored("Proxy_protocal"));
        emit dialog.protocalComboBox()->activated(1);
        QCOMPARE(setting("Proxy_protocal"), QString("1"));
    }
};

QTEST_MAIN(tst_ProxySettingWidget)
#include "tst_proxysettingwidget.moc"
