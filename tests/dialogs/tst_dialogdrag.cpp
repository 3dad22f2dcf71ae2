/*
 * Drives the three frameless dialogs with synthetic left-button mouse events. A press on the top
 * band followed by a move must drag the window by the same offset, a press below the band must do
 * nothing, and a release must end the drag. Each row builds a fresh dialog at 300,200 through
 * makeDialog, so no drag state carries over between rows.
 */
#include "dialogs/ContactUsDialog.h"
#include "dialogs/PreferencesWidget.h"
#include "dialogs/ProxySettingWidget.h"

#include "DialogFixtures.h"

#include <QMouseEvent>
#include <QtTest>

#include <memory>

namespace {

void mouse(QWidget *widget, QEvent::Type type, const QPoint &position)
{
    // The global point is mapped from the widget so local and global positions agree; on release
    // the held buttons are empty, as with a real release.
    QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

std::unique_ptr<QDialog> makeDialog(const QString &kind)
{
    if (kind == "contact")
        return std::make_unique<ContactUsDialog>(QString(), nullptr);
    if (kind == "proxy")
        return std::make_unique<ProxySettingWidget>(nullptr);
    // Any other kind gives the preferences dialog.
    return std::make_unique<PreferencesWidget>(nullptr);
}

} // namespace

// The frameless dialogs move with a drag on their top band, and only there.
class tst_DialogDrag : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DialogFixtures::initProgram(); }

    void dragBand_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("pressY");
        QTest::addColumn<bool>("moves");
        // The rows sit on either side of each band's last pixel row: 45 for the contact dialog and
        // 49 for preferences.
        QTest::newRow("contact, band edge") << "contact" << 45 << true;
        QTest::newRow("contact, below the band") << "contact" << 46 << false;
        QTest::newRow("preferences, band edge") << "preferences" << 49 << true;
        QTest::newRow("preferences, below the band") << "preferences" << 50 << false;
        QTest::newRow("proxy, top") << "proxy" << 2 << true;
    }

    void dragBand()
    {
        QFETCH(QString, kind);
        QFETCH(int, pressY);
        QFETCH(bool, moves);
        const std::unique_ptr<QDialog> dialog = makeDialog(kind);
        dialog->move(300, 200);
        mouse(dialog.get(), QEvent::MouseButtonPress, QPoint(100, pressY));
        mouse(dialog.get(), QEvent::MouseMove, QPoint(130, pressY + 20));
        // A move of 30 right and 20 down shifts the dialog from 300,200 to 330,220.
        QCOMPARE(dialog->pos(), moves ? QPoint(330, 220) : QPoint(300, 200));
        mouse(dialog.get(), QEvent::MouseButtonRelease, QPoint(130, pressY + 20));
        // Released: moving no longer drags.
        mouse(dialog.get(), QEvent::MouseMove, QPoint(140, pressY + 30));
        QCOMPARE(dialog->pos(), moves ? QPoint(330, 220) : QPoint(300, 200));
    }

    void bigJumpOnlyReanchors()
    {
        const std::unique_ptr<QDialog> dialog = makeDialog("contact");
        dialog->move(300, 200);
        mouse(dialog.get(), QEvent::MouseButtonPress, QPoint(100, 10));
        // A 150-pixel jump moves nothing but becomes the new anchor; the next move of 10 by 5 then
        // shifts the dialog to 310,205.
        mouse(dialog.get(), QEvent::MouseMove, QPoint(250, 10));
        QCOMPARE(dialog->pos(), QPoint(300, 200));
        mouse(dialog.get(), QEvent::MouseMove, QPoint(260, 15));
        QCOMPARE(dialog->pos(), QPoint(310, 205));
    }
};

QTEST_MAIN(tst_DialogDrag)
#include "tst_dialogdrag.moc"
