/*
 * A Qt Test suite for ProfileItemWidget, the row that shows one style profile. Each test gets a
 * fresh row from init, then binds it to ProfileItemData records that makeRecord writes as ini
 * files into one temporary folder and reads back. The tests drive the row with simulated mouse and
 * key input and check the results: child geometry, which buttons are enabled, the name shown for
 * each language, and what a rename writes to the file or reports when it fails. They also check
 * signal order, when the icon is decoded and how large it may be, and the in-use highlight.
 * cleanup deletes the row and every record, so no state carries from one test to the next except
 * the folder and the global user data.
 */
#include "common/GlobalUserData.h"
#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "style/MyQLineEdit.h"
#include "style/ProfileIni.h"
#include "style/ProfileItemData.h"
#include "style/ProfileItemWidget.h"
#include "widgets/BgIconButton.h"
#include "widgets/ModalResponder.h"
#include "StyleTestFiles.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using StyleTestFiles::readIni;
using StyleTestFiles::writeProfile;

namespace {
// Reads back the pixel the row actually painted: the centre of the icon widget's window texture. A
// null texture gives an invalid QColor, which is what the tests expect when a picture is refused.
// For a 16×8 picture the sampled pixel is (8, 4).
QColor iconCentre(const ProfileItemWidget &row)
{
    // The icon is drawn as the texture of the widget's window brush, not as a pixmap property, so
    // the image is taken from the palette.
    const QImage picture = row.iconWidget()->palette().window().texture().toImage();
    if (picture.isNull())
        return QColor();
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}
} // namespace

// Private slots run in declaration order, each wrapped by init and cleanup; a slot with a _data
// partner runs once per row of that table.
class TestProfileItemWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void geometry_data();
    void geometry();
    void builtinAndUserRows();
    void shownName_data();
    void shownName();
    void renaming_data();
    void renaming();
    void emptyOrUnchangedNameIsNotWritten();
    void failedRenameKeepsTheNameAndSaysWhy_data();
    void failedRenameKeepsTheNameAndSaysWhy();
    void aRowThatGoesWhileRenamedWritesNothing();
    void editButtonSelectsBeforeEditing();
    void rightButtonNeitherSelectsNorOpensAMenu();
    void pictureIsDecodedOncePerId();
    void pictureFarLargerThanTheRowIsRefused_data();
    void pictureFarLargerThanTheRowIsRefused();
    void highlightFollowsTheRecord();
    void dateAndTips();

private:
    ProfileItemData *makeRecord(bool isUser, const QString &name = "Mine");
    void bind(ProfileItemData *record);

    // Holds the ini files of every test; file names restart at row0.ini in each test, so
    // makeRecord removes any stale file first.
    QTemporaryDir m_dir;
    // Recreated by init and deleted by cleanup, or earlier by a test that deletes it itself and
    // sets it to null.
    ProfileItemWidget *m_row = nullptr;
    // Owns every record made in the current test; the row only points at them, so they must
    // outlive it and are deleted after it in cleanup.
    QList<ProfileItemData *> m_records;
};

void TestProfileItemWidget::initTestCase()
{
    StyleTestFiles::prepareApplication();
    // The user-data singleton is created once for the whole run; init only resets its language.
    GlobalUserData::createInstace(nullptr, "Velmorin", "Halcrest", "HC", "1.0.0");
    QVERIFY(m_dir.isValid());
}

void TestProfileItemWidget::init()
{
    // Tests that switch to Chinese would otherwise leave it set for the following tests.
    GlobalUserData::getInstance()->setLanguage("EN");
    m_row = new ProfileItemWidget;
    // The row is sized and laid out before the skin and texts are applied, and shown so that
    // clicks and focus reach its children; dateAndTips relies on the unbound text that this
    // sequence leaves.
    m_row->resize(246, 72);
    m_row->Layout();
    m_row->loadSkin();
    m_row->FlushText();
    m_row->show();
}

void TestProfileItemWidget::cleanup()
{
    delete m_row;
    m_row = nullptr;
    qDeleteAll(m_records);
    m_records.clear();
}

ProfileItemData *TestProfileItemWidget::makeRecord(bool isUser, const QString &name)
{
    // The first record of a test is row0.ini with id 1, the second row1.ini with id 2, and so on.
    const QString path = m_dir.filePath(QString("row%1.ini").arg(m_records.size()));
    QFile::remove(path);
    // The extra Chinese name and MD5 keys let tests check that a built-in shows the other name and
    // that a rename leaves unrelated keys untouched.
    writeProfile(path, m_records.size() + 1, name, "2024-03-04 05:06:07", isUser,
                 {{"Main/Name_ZH", "\u4e2d\u6587"},
                  {"Main/MD5", "0123456789ABCDEF0123456789ABCDEF"}});
    ProfileItemData *record = new ProfileItemData;
    // The record is filled from the file just written, so its fields and FilePath match what a
    // rename later rewrites.
    readProfileIni(record, path);
    m_records << record;
    return record;
}

void TestProfileItemWidget::bind(ProfileItemData *record)
{
    // Sets the row's record and index directly, then updateStatus applies them, as the list would
    // when it reuses a row.
    m_row->m_privateData = record;
    m_row->m_index = 0;
    m_row->updateStatus();
}

void TestProfileItemWidget::geometry_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("child");
    QTest::addColumn<QRect>("rect");
    // An even and an odd width check that the right-aligned children track the right edge to the
    // pixel.
    for (int W : {260, 261}) {
        const auto row = [W](const char *child, QRect rect) {
            QTest::newRow(qPrintable(QString("%1 at %2").arg(child).arg(W)))
                << W << QString(child) << rect;
        };
        row("frame", QRect(0, 0, W, 72));
        row("thumbnail", QRect(12, 12, 120, 48));
        row("icon", QRect(15, 15, 114, 42));
        // Name and date take the width left between the thumbnail and the buttons: at 260 that is
        // 260 - 80 - 132 = 48 pixels.
        row("name", QRect(138, 12, W - 80 - 132, 24));
        row("date", QRect(138, 36, W - 80 - 132, 24));
        row("marker", QRect(W - 24, 6, 16, 16));
        // The three buttons are 20 wide and 26 apart from the right: at 260 delete starts at 234,
        // copy at 208 and edit at 182.
        row("delete", QRect(W - 26, 26, 20, 20));
        row("copy", QRect(W - 52, 26, 20, 20));
        row("edit", QRect(W - 78, 26, 20, 20));
    }
}

void TestProfileItemWidget::geometry()
{
    QFETCH(int, width);
    QFETCH(QString, child);
    QFETCH(QRect, rect);
    // init laid the row out at 246, so each case resizes and lays it out again before reading
    // geometry.
    m_row->resize(width, 72);
    m_row->Layout();
    const QMap<QString, QWidget *> children{
        {"frame", m_row->frameWidget()},    {"thumbnail", m_row->thumbnailFrame()},
        {"icon", m_row->iconWidget()},      {"name", m_row->nameEdit()},
        {"date", m_row->dateLabel()},       {"marker", m_row->inUseMarker()},
        {"delete", m_row->deleteButton()},  {"copy", m_row->copyButton()},
        {"edit", m_row->editButton()}};
    QCOMPARE(children.value(child)->geometry(), rect);
}

void TestProfileItemWidget::builtinAndUserRows()
{
    ProfileItemData *builtin = makeRecord(false, "Builtin");
    bind(builtin);
    QVERIFY(!m_row->deleteButton()->isButtonEnabled());
    QVERIFY(m_row->editButton()->isButtonEnabled());
    QVERIFY(m_row->copyButton()->isButtonEnabled());
    // A double click on a built-in's name must leave the field read-only and start no rename.
    QTest::mouseDClick(m_row->nameEdit(), Qt::LeftButton);
    QVERIFY(m_row->nameEdit()->isReadOnly());
    QVERIFY(!m_row->isRenaming());

    ProfileItemData *user = makeRecord(true);
    bind(user);
    QVERIFY(m_row->deleteButton()->isButtonEnabled());
    QTest::mouseDClick(m_row->nameEdit(), Qt::LeftButton);
    QVERIFY(!m_row->nameEdit()->isReadOnly());
    QVERIFY(m_row->isRenaming());
    // An editable name field takes the skin's edit background, so its sheet contains that colour.
    QVERIFY(m_row->nameEdit()->styleSheet().contains(
        SkinHelper_QSetting::GetInstance()->GetSkinValue("ProfileItem", "texteditbgcolor")));

    // Rebinding to another record while renaming drops the rename.
    bind(builtin);
    QVERIFY(m_row->nameEdit()->isReadOnly());
    QVERIFY(!m_row->isRenaming());
}

void TestProfileItemWidget::shownName_data()
{
    QTest::addColumn<bool>("isUser");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("shown");
    // Built-ins under a Chinese interface show the Name_ZH value that makeRecord writes; user
    // profiles always show Name.
    QTest::newRow("built-in, Chinese interface") << false << "ZH" << "\u4e2d\u6587";
    QTest::newRow("built-in, English interface") << false << "EN" << "Name";
    QTest::newRow("user, Chinese interface") << true << "ZH" << "Name";
}

void TestProfileItemWidget::shownName()
{
    QFETCH(bool, isUser);
    QFETCH(QString, language);
    QFETCH(QString, shown);
    GlobalUserData::getInstance()->setLanguage(language);
    // The language is set before binding because the shown name is chosen when the record is
    // applied.
    bind(makeRecord(isUser, "Name"));
    QCOMPARE(m_row->nameEdit()->text(), shown);
}

void TestProfileItemWidget::renaming_data()
{
    QTest::addColumn<bool>("isUser");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written"); // "" when the file must keep its name
    QTest::newRow("user rename") << true << true << "Renamed" << "Renamed";
    QTest::newRow("built-in cannot be renamed") << false << true << "Renamed" << "";
    QTest::newRow("a click and a focus change write nothing") << true << false << "" << "";
}

void TestProfileItemWidget::renaming()
{
    QFETCH(bool, isUser);
    QFETCH(bool, doubleClick);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    GlobalUserData::getInstance()->setLanguage("ZH"); // built-ins show their other name
    ProfileItemData *record = makeRecord(isUser, "Before");
    bind(record);
    QSignalSpy clicked(m_row, &ProfileItemWidget::clickeditem);
    QLineEdit other;
    other.show();

    // A single click only selects, emitting clickeditem once, and does not yet make the field
    // editable.
    QTest::mouseClick(m_row->nameEdit(), Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    if (doubleClick)
        QTest::mouseDClick(m_row->nameEdit(), Qt::LeftButton);
    // In the no-double-click case the field stays read-only, so typing is skipped and only the end
    // of editing is exercised.
    if (!typed.isEmpty() && !m_row->nameEdit()->isReadOnly()) {
        m_row->nameEdit()->selectAll();
        QTest::keyClicks(m_row->nameEdit(), typed);
    }
    // Leaving the field ends editing the way the focus change does.
    emit m_row->nameEdit()->editingFinished();

    QVERIFY(m_row->nameEdit()->isReadOnly());
    // An empty written value means the record and the file must still hold the original "Before",
    // not the Chinese text the built-in was showing.
    const QString expected = written.isEmpty() ? "Before" : written;
    QCOMPARE(record->Name, expected);
    QCOMPARE(readIni(record->FilePath, "Main/Name"), expected);
    // A rename rewrites only the name; the MD5 and creation date in the same file must come
    // through unchanged.
    QCOMPARE(readIni(record->FilePath, "Main/MD5"), QString("0123456789ABCDEF0123456789ABCDEF"));
    QCOMPARE(readIni(record->FilePath, "Main/CreateDate"), QString("2024-03-04 05:06:07"));
    // A successful rename also updates the script title held in the record.
    if (!written.isEmpty())
        QCOMPARE(QString::fromStdString(record->scriptInfo.Title), written);
}

void TestProfileItemWidget::emptyOrUnchangedNameIsNotWritten()
{
    ProfileItemData *record = makeRecord(true, "Kept");
    bind(record);
    const QDateTime stamp = QFileInfo(record->FilePath).lastModified();
    // Whitespace alone and the unchanged name are both dropped; the field returns to the stored
    // name after Return.
    for (const QString &typed : {QString("   "), QString("Kept")}) {
        QTest::mouseDClick(m_row->nameEdit(), Qt::LeftButton);
        m_row->nameEdit()->setText(typed);
        QTest::keyClick(m_row->nameEdit(), Qt::Key_Return);
        QCOMPARE(record->Name, QString("Kept"));
        QCOMPARE(m_row->nameEdit()->text(), QString("Kept"));
    }
    // An unchanged modification time shows the file was not rewritten for either input.
    QCOMPARE(QFileInfo(record->FilePath).lastModified(), stamp);
}

void TestProfileItemWidget::failedRenameKeepsTheNameAndSaysWhy_data()
{
    QTest::addColumn<bool>("fileGone");
    QTest::addColumn<int>("reason"); // the system's error number
    // Removing the file makes the write fail with ENOENT, and the zero-byte size limit makes it
    // fail with EFBIG; the message must contain the matching strerror text.
    QTest::newRow("the file went") << true << ENOENT;
    QTest::newRow("a full disk") << false << EFBIG;
}

// A name that could not be written is not shown: the record and the field
// keep the name the file holds, and the message names the file and says why.
void TestProfileItemWidget::failedRenameKeepsTheNameAndSaysWhy()
{
    QFETCH(bool, fileGone);
    QFETCH(int, reason);
    ProfileItemData *record = makeRecord(true, "Before");
    bind(record);
    if (fileGone)
        QVERIFY(QFile::remove(record->FilePath));
    MyQtCustom::ModalResponder responder;
    // The failure dialog is modal, so the responder is armed before the rename to click its OK
    // button.
    responder.answerNext(MyQtCustom::ModalResponder::clickButtonWithText("OK"));
    QTest::mouseDClick(m_row->nameEdit(), Qt::LeftButton);
    m_row->nameEdit()->setText("After");
    {
        // File writes stop at no bytes, as on a disk that is full.
        const TestSupport::FileSizeLimit full(0);
        // The block scope ends the size limit before the checks below read the file.
        QVERIFY(full.isActive());
        QTest::keyClick(m_row->nameEdit(), Qt::Key_Return);
    }
    // A dialog must actually have appeared and been answered.
    QVERIFY(responder.allAnswered());
    const QString told = responder.seenTexts().join(' ');
    QVERIFY2(told.contains(record->FilePath) &&
                 told.contains(QString::fromLocal8Bit(std::strerror(reason))),
             qPrintable(told));
    QCOMPARE(record->Name, QString("Before"));
    QCOMPARE(QString::fromStdString(record->scriptInfo.Title), QString("Before"));
    QCOMPARE(m_row->nameEdit()->text(), QString("Before"));
    QVERIFY(m_row->nameEdit()->isReadOnly());
    // Whether the file exists shows only that the failed rename did not create or delete it.
    QCOMPARE(QFileInfo::exists(record->FilePath), !fileGone);
    if (!fileGone)
        QCOMPARE(readIni(record->FilePath, "Main/Name"), QString("Before"));
}

// The list drops a row while its name is being typed (the panel closes, the
// profiles are read again): the row writes nothing and says nothing.
void TestProfileItemWidget::aRowThatGoesWhileRenamedWritesNothing()
{
    ProfileItemData *record = makeRecord(true, "Before");
    bind(record);
    const QByteArray before = TestSupport::readFile(record->FilePath);
    MyQtCustom::ModalResponder responder;
    // The row must be the active window so that the double click gives the name field focus and
    // editing really starts.
    m_row->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_row));
    QTest::mouseDClick(m_row->nameEdit(), Qt::LeftButton);
    QTRY_VERIFY(m_row->nameEdit()->hasFocus());
    QVERIFY(!m_row->nameEdit()->isReadOnly());
    m_row->nameEdit()->selectAll();
    QTest::keyClicks(m_row->nameEdit(), "Typed");

    // Deleting the row mid-edit is what the list does when it drops it; the field's end of editing
    // must not then write or show a message.
    delete m_row;
    m_row = nullptr;
    QCOMPARE(TestSupport::readFile(record->FilePath), before);
    QCOMPARE(record->Name, QString("Before"));
    QCOMPARE(responder.seenTexts(), QStringList());
}

void TestProfileItemWidget::editButtonSelectsBeforeEditing()
{
    // A built-in record, so the delete button is disabled.
    bind(makeRecord(false));
    QStringList order;
    connect(m_row, &ProfileItemWidget::clickeditem, this, [&] { order << "click"; });
    connect(m_row, &ProfileItemWidget::editItem, this, [&] { order << "edit"; });
    connect(m_row, &ProfileItemWidget::copyitem, this, [&] { order << "copy"; });
    connect(m_row, &ProfileItemWidget::deleteitem, this, [&] { order << "delete"; });
    // The edit button selects the row first, giving click before edit, while copy emits only copy.
    QTest::mouseClick(m_row->editButton(), Qt::LeftButton);
    QTest::mouseClick(m_row->copyButton(), Qt::LeftButton);
    // Disabled for a built-in: the press lands on the row, which selects.
    QTest::mouseClick(m_row->deleteButton(), Qt::LeftButton);
    QTest::mousePress(m_row, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A press on the disabled delete button and a press on the row itself each emit one click.
    QCOMPARE(order, QStringList({"click", "edit", "copy", "click", "click"}));
}

void TestProfileItemWidget::rightButtonNeitherSelectsNorOpensAMenu()
{
    bind(makeRecord(true));
    QSignalSpy clicked(m_row, &ProfileItemWidget::clickeditem);
    QSignalSpy doubleClicked(m_row->nameEdit(), &MyQLineEdit::doubleClicked);
    // Right-button clicks and double clicks must neither select the row nor count as a double
    // click on the name.
    QTest::mouseClick(m_row->nameEdit(), Qt::RightButton);
    QTest::mouseDClick(m_row->nameEdit(), Qt::RightButton);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(3, 3));
    QApplication::sendEvent(m_row->nameEdit(), &menu);
    // The context-menu event is accepted by the field and opens no popup menu.
    QVERIFY(menu.isAccepted());
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(doubleClicked.count(), 0);
    QVERIFY(!QApplication::activePopupWidget());
}

void TestProfileItemWidget::pictureIsDecodedOncePerId()
{
    ProfileItemData *record = makeRecord(true);
    record->IconData = StyleTestFiles::pngDataUrl(16, 8, Qt::red);
    bind(record);
    QVERIFY(m_row->iconWidget()->isVisibleTo(m_row));
    // A 16×8 red picture is shown and its centre is red.
    QCOMPARE(iconCentre(*m_row), QColor(Qt::red));

    record->IconData = StyleTestFiles::pngDataUrl(16, 8, Qt::blue);
    m_row->updateStatus();
    // A second updateStatus for the same record keeps the already decoded picture even though
    // IconData changed.
    QCOMPARE(iconCentre(*m_row), QColor(Qt::red));
    // refreshStatus decodes again, so the new blue picture appears.
    m_row->refreshStatus();
    QCOMPARE(iconCentre(*m_row), QColor(Qt::blue));

    record->IconData.clear();
    m_row->updateStatus();
    // With no picture data the icon widget is hidden.
    QVERIFY(!m_row->iconWidget()->isVisibleTo(m_row));
}

void TestProfileItemWidget::pictureFarLargerThanTheRowIsRefused_data()
{
    QTest::addColumn<QString>("iconData");
    QTest::addColumn<bool>("shown");
    QImage bmp(40, 20, QImage::Format_RGB32);
    bmp.fill(Qt::red);
    QByteArray bmpBytes;
    QBuffer buffer(&bmpBytes);
    buffer.open(QIODevice::WriteOnly);
    bmp.save(&buffer, "bmp");
    // Sides up to 1024 pixels are accepted; 1025 in either direction refuses the picture.
    QTest::newRow("the row's own size") << StyleTestFiles::pngDataUrl(160, 80) << true;
    QTest::newRow("largest allowed") << StyleTestFiles::pngDataUrl(1024, 2) << true;
    QTest::newRow("too wide") << StyleTestFiles::pngDataUrl(1025, 2) << false;
    QTest::newRow("too tall") << StyleTestFiles::pngDataUrl(2, 1025) << false;
    // BMP bytes under an image/png label are still shown, so the format is taken from the bytes
    // rather than from the label.
    QTest::newRow("another format")
        << "data:image/png;base64," + QString::fromLatin1(bmpBytes.toBase64()) << true;
    // Bytes that are not an image leave no texture, so the centre colour is invalid.
    QTest::newRow("not a picture") << "data:image/png;base64,bm90IGEgcGljdHVyZQ==" << false;
}

// The size a picture announces is checked before it is decoded: a crafted
// profile cannot make the row allocate a huge image.
void TestProfileItemWidget::pictureFarLargerThanTheRowIsRefused()
{
    QFETCH(QString, iconData);
    QFETCH(bool, shown);
    ProfileItemData *record = makeRecord(true);
    record->IconData = iconData;
    bind(record);
    // A refused picture must leave the icon without a texture, not with some other image.
    QCOMPARE(iconCentre(*m_row), shown ? QColor(Qt::red) : QColor());
}

void TestProfileItemWidget::highlightFollowsTheRecord()
{
    ProfileItemData *current = makeRecord(true);
    ProfileItemData *other = makeRecord(true);
    bind(current);
    m_row->setHighlighted(true);
    // Highlighting marks the bound record in use, shows the marker and gives the frame the
    // selected border colour.
    QVERIFY(current->inUse);
    QVERIFY(!m_row->inUseMarker()->isHidden());
    const QString selectedBorder =
        SkinHelper_QSetting::GetInstance()->GetSkinValue("ProfileItem", "bordercolor_selected");
    QVERIFY(m_row->frameWidget()->styleSheet().contains(selectedBorder));

    bind(other);
    QVERIFY(m_row->inUseMarker()->isHidden());
    QVERIFY(!m_row->frameWidget()->styleSheet().contains(selectedBorder));
    // Binding another record clears the row's marker and border but leaves the first record's
    // inUse flag set.
    QVERIFY(current->inUse);
    bind(current);
    // Binding the in-use record again shows the marker, so the marker follows the record's flag
    // rather than the row.
    QVERIFY(!m_row->inUseMarker()->isHidden());
}

void TestProfileItemWidget::dateAndTips()
{
    // Unbound, the date label holds only its prefix.
    QCOMPARE(m_row->dateLabel()->text(), QString("Modify Date: "));
    bind(makeRecord(true));
    QCOMPARE(m_row->dateLabel()->text(), QString("Modify Date: 2024-03-04 05:06:07"));
    QCOMPARE(m_row->copyButton()->toolTip(), QString("Copy subtitle style"));
    QCOMPARE(m_row->editButton()->toolTip(), QString("Edit subtitle style"));
    QCOMPARE(m_row->deleteButton()->toolTip(), QString("Delete subtitle style"));
}

// Creates the application object and runs every private slot of the test class.
QTEST_MAIN(TestProfileItemWidget)
#include "tst_profileitemwidget.moc"
