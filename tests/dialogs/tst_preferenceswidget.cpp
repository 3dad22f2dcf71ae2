/*
 * Checks the preferences dialog against the settings store: which check state and combo entries it
 * shows for stored text, and which texts a user's click, key or pick writes back. Every test
 * starts from cleared settings and reads the store directly. This lets showing a value and storing
 * one be checked apart: the dialog writes only when the user acts.
 */
#include "dialogs/PreferencesWidget.h"

#include "DialogFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QtTest>

using DialogFixtures::setSetting;
using DialogFixtures::setting;

namespace {

// Lists every key in the Velmorin/Halcrest store, so an empty list proves that building the dialog
// wrote nothing.
QStringList storedKeys()
{
    const QSettings settings("Velmorin", "Halcrest");
    return settings.allKeys();
}

// What a user's pick of `index` from the open list does.
void pick(QComboBox *comboBox, int index)
{
    // setCurrentIndex alone does not emit activated, the signal a real user choice sends, so both
    // are issued by hand.
    comboBox->setCurrentIndex(index);
    emit comboBox->activated(index);
}

} // namespace

// The preferences: what they show for what is stored, and what a user's
// action stores.
class tst_PreferencesWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DialogFixtures::initProgram(); }
    void init() { DialogFixtures::clearSettings(); }

    void emptyStoreShowsDefaultsAndWritesNothing()
    {
        PreferencesWidget dialog(nullptr);
        QVERIFY(dialog.autoCheckUpdateBox()->isChecked());
        QCOMPARE(dialog.aiGenSubtitleComboBox()->currentText(), QString("Auto"));
        QCOMPARE(dialog.aiTranslateComboBox()->currentText(), QString("Auto"));
        QCOMPARE(dialog.size(), QSize(500, 246));
        QCOMPARE(dialog.titleLabel()->text(), QString("Preference"));
        QVERIFY(storedKeys().isEmpty());
    }

    void autoCheckState_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("checked");
        // Only the exact text TRUE checks the box; lower case and 1 leave it clear, and the stored
        // text stays as it was.
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("lower case") << "true" << false;
        QTest::newRow("FALSE") << "FALSE" << false;
        QTest::newRow("other text") << "1" << false;
    }

    void autoCheckState()
    {
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        setSetting("AutoCheckUpdate", stored);
        PreferencesWidget dialog(nullptr);
        QCOMPARE(dialog.autoCheckUpdateBox()->isChecked(), checked);
        QCOMPARE(setting("AutoCheckUpdate"), stored);
    }

    void serviceSelection_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");

        // Stored names match without regard to case. A text holding two known names shows Auto,
        // and an unlisted engine or server also falls back to Auto. The Google entry is stored as
        // Online-GoogleServer but shown as Online-Google.
        QTest::newRow("second server in lower case") << "GenerateAI"
                                                     << "online-server2"
                                                     << "Online-Server2";
        QTest::newRow("first probe wins") << "GenerateAI"
                                          << "Online-Server1 Auto"
                                          << "Auto";
        QTest::newRow("offline engine") << "GenerateAI"
                                        << "Offline-Whisper"
                                        << "Auto";
        QTest::newRow("unknown") << "GenerateAI"
                                 << "Server9"
                                 << "Auto";
        QTest::newRow("translation server") << "TranslateAI"
                                            << "Online-Server1"
                                            << "Online-Server1";
        QTest::newRow("stored and shown differ") << "TranslateAI"
                                                 << "Online-GoogleServer"
                                                 << "Online-Google";
    }

    void serviceSelection()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        setSetting(key, stored);
        PreferencesWidget dialog(nullptr);
        QComboBox *comboBox =
            key == "GenerateAI" ? dialog.aiGenSubtitleComboBox() : dialog.aiTranslateComboBox();
        QCOMPARE(comboBox->currentText(), shown);
        // Shown is not stored: the value stays until the user picks.
        QCOMPARE(setting(key), stored);
    }

    void userActionsStore()
    {
        PreferencesWidget dialog(nullptr);
        dialog.autoCheckUpdateBox()->click();
        QCOMPARE(setting("AutoCheckUpdate"), QString("FALSE"));
        dialog.autoCheckUpdateBox()->click();
        QCOMPARE(setting("AutoCheckUpdate"), QString("TRUE"));

        // Down from Auto at index 0 selects index 1 and stores Online-Server1 at once.
        QTest::keyClick(dialog.aiGenSubtitleComboBox(), Qt::Key_Down);
        QCOMPARE(setting("GenerateAI"), QString("Online-Server1"));
        pick(dialog.aiTranslateComboBox(), 2);
        // Index 2 of the translation list stores Online-GoogleServer, not its shown text.
        QCOMPARE(setting("TranslateAI"), QString("Online-GoogleServer"));
    }

    void pickingTheCurrentEntryStoresItAgain()
    {
        // An unknown stored text shows index 0; picking that same entry still writes, replacing
        // the unknown text with Auto.
        setSetting("GenerateAI", "auto-something");
        PreferencesWidget dialog(nullptr);
        QCOMPARE(dialog.aiGenSubtitleComboBox()->currentIndex(), 0);
        pick(dialog.aiGenSubtitleComboBox(), 0);
        QCOMPARE(setting("GenerateAI"), QString("Auto"));
    }

    void comboBoxesSitRightOfTheirLabels()
    {
        PreferencesWidget dialog(nullptr);
        for (QComboBox *comboBox : {dialog.aiGenSubtitleComboBox(), dialog.aiTranslateComboBox()}) {
            // Both combo boxes are 24 pixels high, start past x 30, end inside the dialog and sit
            // 40 pixels apart, at y 115 and 155.
            QCOMPARE(comboBox->height(), 24);
            QVERIFY(comboBox->x() > 30);
            QVERIFY(comboBox->geometry().right() < dialog.width());
        }
        QCOMPARE(dialog.aiGenSubtitleComboBox()->y(), 115);
        QCOMPARE(dialog.aiTranslateComboBox()->y(), 155);
    }
};

QTEST_MAIN(tst_PreferencesWidget)
#include "tst_preferenceswidget.moc"
