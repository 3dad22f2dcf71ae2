/*
 * Checks how SkinHelper_QSetting reads an INI skin: the values before any file is loaded, the
 * single shared instance, each listed row of the compiled default skin through all three lookup
 * calls, the default file's full shape, and the fall-back and parsing rules on hand-written files.
 * The store tests build their own SkinHelper_QSetting, so a file one test loads never reaches
 * another. defaultSkinValues instead loads into the shared instance. Hand-written skins go into a
 * temporary folder that lives as long as the test object.
 */
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Reading the skin: the default file's sections and keys, the fall-back to
// section "main" and to the empty text, and the INI rules the file relies on.
class tst_SkinStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Registers the compiled resources. Without this, the ":/skin/default.ini" path that later
        // tests load would not exist, and the next check fails early.
        halcrestInitResources();
        QVERIFY(QFile::exists(":/skin/default.ini"));
        // writeSkin and missingFileGivesAnEmptySkin put their files in this folder, so it must
        // have been created.
        QVERIFY(m_scratch.isValid());
    }

    void beforeLoadingEveryValueIsEmpty()
    {
        // A store built directly with no SetSkinConfigFile call, so every lookup has no file to
        // read.
        SkinHelper_QSetting store;
        QCOMPARE(store.GetValue("main", "bgcolor"), QString());
        QCOMPARE(store.GetValue("main/bgcolor"), QString());
        QCOMPARE(store.GetSkinValue("QMenu", "bgcolor"), QString());
        // The sheet is still built from its template with the skin colours left blank. Only the
        // arguments show through: "right" becomes text-align, 5 becomes the 5px radius and 10
        // becomes the 10px chunk width.
        QCOMPARE(store.GetQProgressBarQSS("right", 5, 10, 0.0f, "QProgressBar"),
                 QString("QProgressBar {background-color:;border: 1px solid ;border-radius: "
                         "5px;text-align:right;}QProgressBar::chunk {background-color: ;width: "
                         "10px;margin:0px;}"));
    }

    void instanceIsOneAndTheSame()
    {
        SkinHelper_QSetting *first = SkinHelper_QSetting::GetInstance();
        QVERIFY(first);
        // A second call must hand back the pointer from the first, and the static member must hold
        // that same pointer.
        QCOMPARE(SkinHelper_QSetting::GetInstance(), first);
        QCOMPARE(SkinHelper_QSetting::g_SkinHelper_QSettingManager_Instance, first);
    }

    void defaultSkinValues_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Each row pairs a section and key with the text the default skin should give. An empty
        // expected text means no section yields the key.
        QTest::newRow("own key") << "QMenu"
                                 << "bgcolor"
                                 << "#202124";
        QTest::newRow("from main") << "QMenu"
                                   << "topbgcolor"
                                   << "#202124";
        QTest::newRow("neither holds it") << "QMenu"
                                          << "nosuchkey"
                                          << "";
        // Button4 is not among the sections defaultSkinIsComplete lists, so the lookup goes to
        // main, whose bgcolor is #29292d. bgcolor_normal has no value in main, so the next row
        // comes back empty.
        QTest::newRow("missing section, main key") << "Button4"
                                                   << "bgcolor"
                                                   << "#29292d";
        QTest::newRow("missing section, button key") << "Button4"
                                                     << "bgcolor_normal"
                                                     << "";
        QTest::newRow("quoted rgba") << "TimeLine"
                                     << "Itemcolor_disabled"
                                     << "rgba(33,31,42,150)";
        QTest::newRow("blank before equals") << "main"
                                             << "txtcolor"
                                             << "#ffffff";
        QTest::newRow("blanks around equals") << "QMenu"
                                              << "disabledtxtcolor"
                                              << "#555555";
        QTest::newRow("section with dash") << "Button-Export"
                                           << "bgcolor_light"
                                           << "#01b9c4";
        QTest::newRow("mixed-case key") << "TimeLine"
                                        << "HeadBtncolor_disabled"
                                        << "#494949";
        QTest::newRow("image path") << "QComboBox"
                                    << "downarrow_image"
                                    << ":/images/arrowDown.png";
        QTest::newRow("number") << "QSpinBox"
                                << "arrowbuttonwidth"
                                << "16";
        // Here the section's own value must win over main's, so a lookup that always went to main
        // would fail this row.
        QTest::newRow("dialog differs from main") << "Dialog"
                                                  << "bgbordercolor"
                                                  << "#040405";
        QTest::newRow("last section, last key") << "ProfileItem"
                                                << "usedbtncolor"
                                                << "#c4d46a";
    }

    void defaultSkinValues()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // Loads into the shared instance on each row. The three calls must agree, and the last one
        // joins section and key with "/".
        SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
        skin->SetSkinConfigFile(":/skin/default.ini");
        QCOMPARE(skin->GetValue(section, key), expected);
        QCOMPARE(skin->GetSkinValue(section, key), expected);
        QCOMPARE(skin->GetValue(section + "/" + key), expected);
    }

    // Every section and key of the default skin is present and holds a value.
    void defaultSkinIsComplete()
    {
        // Read with QSettings directly rather than the store, so the check covers the file itself.
        QSettings file(":/skin/default.ini", QSettings::IniFormat);
        file.setIniCodec("UTF-8");
        const QStringList sections = file.childGroups();
        const QStringList expected = {
            "main",      "Item",         "Button1",       "Button2",   "Dialog",
            "Button3",   "QMenu",        "QComboBox",     "QCheckBox", "QLineEdit",
            "QTextEdit", "QProgressBar", "QScrollBar",    "QSpinBox",  "QDoubleSpinBox",
            "QSlider",   "Button-Menu",  "Button-Export", "TimeLine",  "ProfileItem"};
        // Compared as sets, so the order of sections in the file does not matter, but a missing or
        // extra section does.
        QCOMPARE(QSet<QString>(sections.begin(), sections.end()),
                 QSet<QString>(expected.begin(), expected.end()));
        const QStringList keys = file.allKeys();
        // allKeys counts the keys of all sections as "section/key" paths, so adding or removing
        // any key in the default file changes this total.
        QCOMPARE(keys.size(), 205);
        for (const QString &key : keys)
            QVERIFY2(!file.value(key).toString().isEmpty(), qPrintable(key));

        // The five button sections share their fifteen keys.
        file.beginGroup("Button1");
        const QStringList buttonKeys = file.childKeys();
        file.endGroup();
        QCOMPARE(buttonKeys.size(), 15);
        for (const char *section : {"Button2", "Button3", "Button-Menu", "Button-Export"}) {
            file.beginGroup(section);
            // Compared as lists, so the same fifteen keys must come back in the same order.
            QCOMPARE(file.childKeys(), buttonKeys);
            file.endGroup();
        }
    }

    // The fall-back also runs when the key is present but empty, and for
    // section "main" itself; a path without "/" is appended to "main".
    void fallbackRules()
    {
        // The main section holds bgcolor and an empty key. Panel has an empty bgcolor, trailing
        // comments, a quoted value holding ";" and ",", and tabs and blanks around a key and
        // value. Other holds a txtcolor that main lacks.
        const QString path = writeSkin("[main]\n"
                                       "bgcolor=#111111\n"
                                       "empty=\n"
                                       "[Panel] ; a comment after the section\n"
                                       "bgcolor=\n"
                                       "txtcolor = #222222 ; a comment after the value\n"
                                       "quoted=\"a;b,c\"\n"
                                       "\t padded\t=\t#333333 \t\n"
                                       "; a comment line\n"
                                       "[Other]\n"
                                       "txtcolor=#444444\n");
        SkinHelper_QSetting store;
        store.SetSkinConfigFile(path);
        // Panel's bgcolor is present but empty, so main's #111111 is returned.
        QCOMPARE(store.GetValue("Panel", "bgcolor"), QString("#111111"));
        QCOMPARE(store.GetValue("Panel", "txtcolor"), QString("#222222"));
        QCOMPARE(store.GetValue("Panel", "quoted"), QString("a;b,c"));
        QCOMPARE(store.GetValue("Panel", "padded"), QString("#333333"));
        // empty is blank in main and absent from Panel, so both lookups end with the empty text.
        QCOMPARE(store.GetValue("Panel", "empty"), QString());
        QCOMPARE(store.GetValue("main", "empty"), QString());
        QCOMPARE(store.GetValue("Other", "txtcolor"), QString("#444444"));
        // main has no txtcolor, and the value in Other is never consulted.
        QCOMPARE(store.GetValue("main", "txtcolor"), QString());
        // The section part is empty here, yet the lookup still ends at main's bgcolor.
        QCOMPARE(store.GetValue("/bgcolor"), QString("#111111"));
        // "mainbgcolor" is no key of any section: nothing comes back.
        QCOMPARE(store.GetValue("bgcolor"), QString());
    }

    void missingFileGivesAnEmptySkin()
    {
        SkinHelper_QSetting store;
        // absent.ini is never written, so loading it must leave the store empty rather than fail.
        store.SetSkinConfigFile(m_scratch.filePath("absent.ini"));
        QCOMPARE(store.GetValue("main", "bgcolor"), QString());
        // A later skin replaces the empty one.
        store.SetSkinConfigFile(":/skin/default.ini");
        QCOMPARE(store.GetValue("main", "bgcolor"), QString("#29292d"));
    }

private:
    QString writeSkin(const QByteArray &text)
    {
        // The pre-increment gives each call its own name, skin1.ini and then skin2.ini, so an
        // earlier file is never overwritten.
        const QString path = m_scratch.filePath(QString("skin%1.ini").arg(++m_count));
        QFile file(path);
        // An empty path comes back when the file cannot be opened.
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(text);
        return path;
    }

    QTemporaryDir m_scratch;
    int m_count = 0;
};

QTEST_GUILESS_MAIN(tst_SkinStore)
#include "tst_skinstore.moc"
