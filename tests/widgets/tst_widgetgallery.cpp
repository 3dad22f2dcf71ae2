// A gallery of the widget library in the default skin. As a test it builds
// every widget kind with real skin sheets and fails on stray Qt warnings
// (unparsable sheets, missing pictures). Run on a display with
// HALCREST_GALLERY_SECONDS=<n> to keep the windows open for a screenshot.
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "widgets/BgIconButton.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/LabelButton.h"
#include "widgets/LoadingProgressWidget.h"
#include "widgets/LoadingWidget.h"
#include "widgets/MyMoveWidget.h"
#include "widgets/MyQMessageBox.h"
#include "widgets/MySelectQMessageBox.h"
#include "widgets/MyTableListWidget.h"

#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QtTest>

using namespace MyQtCustom;

namespace {

// Private data for one SampleRow; the list is handed raw pointers to these.
struct SampleFile
{
    QString name;
    QString detail;
};

// A row like the batch tools' file rows: a name, a detail line, a busy mark.
class SampleRow : public MyTableItemWidget
{
public:
    using MyTableItemWidget::MyTableItemWidget;

    // Fixed positions: a 64 px left column for the busy mark, with text running to 16 px short of
    // the right edge (64 + width - 80).
    void Layout() override
    {
        m_name->setGeometry(64, 12, width() - 80, 22);
        m_detail->setGeometry(64, 36, width() - 80, 20);
        m_busy->setGeometry(16, 16, 32, 32);
    }
    // Colours come from the skin's Item and main sections. WA_StyledBackground lets this widget
    // subclass paint the sheet's background.
    void loadSkin() override
    {
        SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(
            "MyTableItemWidget{background-color:" + skin->GetSkinValue("Item", "bgcolor") +
            ";border-bottom:1px solid " + skin->GetSkinValue("Item", "linecolor") + ";}");
        m_name->setStyleSheet(
            "QLabel{font-size:14px;color:" + skin->GetSkinValue("main", "txtcolor") + ";}");
        m_detail->setStyleSheet(
            "QLabel{font-size:12px;color:" + skin->GetSkinValue("main", "txtcolor2") + ";}");
    }
    // m_privateData is the pointer the list gave this row, null when it has none. Rows are reused,
    // so every row whose index is not a multiple of 3, or that has no data, must stop and hide a
    // mark it may have shown before.
    void updateStatus() override
    {
        const auto *file = static_cast<const SampleFile *>(m_privateData);
        m_name->setText(file ? file->name : QString());
        m_detail->setText(file ? file->detail : QString());
        if (file && m_index % 3 == 0) {
            m_busy->show();
            m_busy->start();
        } else {
            m_busy->stop();
            m_busy->hide();
        }
    }

private:
    QLabel *m_name = new QLabel(this);
    QLabel *m_detail = new QLabel(this);
    MyMoveWidget *m_busy = new MyMoveWidget(this);
};

// Grey caption with a fixed 300 by 18 box at (x, y).
QLabel *caption(QWidget *parent, const QString &text, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet("QLabel{font-size:12px;color:#a5a5a5;}");
    label->setGeometry(x, y, 300, 18);
    return label;
}

// A synthetic Enter puts a widget into its hover look without moving the real pointer.
void sendEnter(QWidget *widget)
{
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(widget, &enter);
}

// A left press at (5, 5) with no release leaves the widget in its pressed look.
void sendPress(QWidget *widget)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), widget->mapToGlobal(QPoint(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

} // namespace

class TestWidgetGallery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gallery();
};

void TestWidgetGallery::initTestCase()
{
    halcrestInitResources();
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
}

void TestWidgetGallery::gallery()
{
    // Collects Qt warnings for the rest of the case, except those matching the given text; the
    // list is checked at the end.
    TestSupport::WarningCollector warnings({"XDG_RUNTIME_DIR"});
    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();

    QWidget window;
    window.setWindowTitle("Widget gallery");
    window.setGeometry(0, 0, 1280, 800);
    window.setAttribute(Qt::WA_StyledBackground);
    window.setStyleSheet(
        "QWidget#gallery{background-color:" + skin->GetSkinValue("main", "bgcolor") + ";}");
    // The name must match the sheet's #gallery selector, so only the window takes the background,
    // not its children.
    window.setObjectName("gallery");

    // Buttons in each look: normal, light, clicked, disabled, checked.
    const QStringList looks{"normal", "light", "clicked", "disabled", "checked"};
    caption(&window, "LabelButton (Button1, Button3) in each look", 20, 12);
    caption(&window, "BgIconButton and BgIconTextButton in each look", 20, 140);
    // Five columns 130 px apart, one per look. Each holds a Button1 and a Button3 LabelButton,
    // then an icon button and an icon-text button below them.
    for (int look = 0; look < 5; ++look) {
        for (int row = 0; row < 2; ++row) {
            auto *button = new LabelButton(&window);
            button->setText(looks.at(look));
            button->setAlignment(Qt::AlignCenter);
            button->setGeometry(20 + look * 130, 36 + row * 46, 116, 32);
            button->setSkinConfig(row == 0 ? "Button1" : "Button3", 14, 0, 16, 1, true, true, true,
                                  true);
            if (look == 1)
                sendEnter(button);
            if (look == 2)
                sendPress(button);
            if (look == 3)
                button->setEnabled(false);
            if (look == 4)
                button->setChecked(true);
        }

        // The picture is cut into four 48 by 48 pieces at x 0, 48, 96 and 144, one for each of the
        // four states setIconPixmap takes.
        const QPixmap strip(":/images/login/close.png");
        auto *icon = new BgIconButton(&window);
        icon->setGeometry(20 + look * 130, 164, 32, 32);
        icon->setBgStyeSheet(
            skin->GetButtonSheet(0, "Button1", 0, 0, 0, 16, 0, false, false, false, false),
            skin->GetButtonSheet(0, "Button1", 1, 0, 0, 16, 0, false, false, false, false),
            skin->GetButtonSheet(0, "Button1", 3, 0, 0, 16, 0, false, false, false, false),
            skin->GetButtonSheet(0, "Button1", 4, 0, 0, 16, 0, false, false, false, false));
        icon->setIconPixmap(strip.copy(0, 0, 48, 48), strip.copy(48, 0, 48, 48),
                            strip.copy(96, 0, 48, 48), strip.copy(144, 0, 48, 48));
        icon->show();

        auto *text = new BgIconTextButton(&window);
        text->setGeometry(60 + look * 130, 164, 84, 32);
        text->setSkinConfig("Button1", 13, 0, 16, 1, true, true, true, true);
        text->setIconGeometry(8, 8, 16, 16);
        text->setIconPixmap(QPixmap(":/images/login/ok1.png"), QPixmap(":/images/login/ok2.png"),
                            QPixmap(":/images/login/no1.png"), QPixmap(":/images/login/ok1.png"));
        text->textLabel()->setText("Save");
        text->setTextGeometry(30, 0, 50, 32);
        // Hover and press are sent to both buttons of the column the same way.
        for (QWidget *each : {static_cast<QWidget *>(icon), static_cast<QWidget *>(text)}) {
            if (look == 1)
                sendEnter(each);
            if (look == 2)
                sendPress(each);
        }
        if (look == 3) {
            icon->setEnabled(false);
            text->setEnabled(false);
        }
        if (look == 4) {
            icon->setChecked(true);
            text->setChecked(true);
        }
    }

    // The recycling row list, scrolled a little.
    caption(&window, "MyTableListWidget: 200 entries, a pool of 10 rows", 20, 220);
    auto *list = new MyTableListWidget(&window);
    list->setGeometry(20, 244, 640, 400);
    // Set before Layout, which is given the row height.
    list->m_itemHeight = 72;
    list->setBackgroundColor(QColor(skin->GetSkinValue("main", "bgcolor")));
    list->Layout();
    // Ten rows are made once and reused for all 200 entries. Each starts at y -144, above the
    // view, until the list places it.
    for (int k = 0; k < 10; ++k) {
        auto *row = new SampleRow(list->contentWidget());
        row->setGeometry(0, -144, 640 - 12, 72);
        row->Layout();
        row->loadSkin();
        row->FlushText();
        list->addMyTableItemWidget(row);
    }
    list->flushTableItems();
    // Static, because the list keeps raw pointers into it after this function returns; clear()
    // lets a rerun start empty. It is filled completely before any address is taken, since
    // push_back may move the entries.
    static std::vector<SampleFile> files;
    files.clear();
    for (int i = 0; i < 200; ++i) {
        // i = 0 gives "Interview_part_001.mp4" with "00:10:12 | 120 MB"; i = 199 gives
        // "Interview_part_200.mp4" with minute 10 + 49 = 59 and 120 + 1393 = 1513 MB.
        files.push_back({QString("Interview_part_%1.mp4").arg(i + 1, 3, 10, QChar('0')),
                         QString("00:%1:12  |  %2 MB  |  English to French")
                             .arg(10 + i % 50)
                             .arg(120 + i * 7)});
    }
    for (SampleFile &file : files)
        list->addPrivateData(&file);
    // Moves the content by -150 px, so the list shows as scrolled.
    list->updateMoveLayout(-150, true);

    // Busy overlay (with its dark layer) over a panel, and a progress panel.
    caption(&window, "LoadingWidget over a panel", 690, 220);
    auto *panel = new QWidget(&window);
    panel->setGeometry(690, 244, 560, 190);
    panel->setObjectName("panel");
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(
        "QWidget#panel{background-color:" + skin->GetSkinValue("Dialog", "bgcolor") + ";}");
    auto *panelText = new QLabel("Subtitle lines are being generated...", panel);
    panelText->setStyleSheet("QLabel{color:#e8e8e8;font-size:13px;}");
    panelText->setGeometry(16, 12, 400, 20);
    auto *overlay = new LoadingWidget(panel, ":/images/login/loading.gif");
    overlay->setbgWidgetShow(true);
    overlay->updateText("Loading...");
    overlay->show();

    caption(&window, "LoadingProgressWidget at 50%", 690, 448);
    auto *progressHost = new QWidget(&window);
    progressHost->setGeometry(690, 472, 560, 172);
    auto *progress = new LoadingProgressWidget(progressHost, 360, 90, 1);
    progress->setTitleText("Exporting...");
    // Per the caption this value shows as 50%.
    progress->setProgress(5000);
    progress->show();

    caption(&window, "MyMoveWidget frames 1, 7, 13, 19", 20, 660);
    for (int i = 0; i < 4; ++i) {
        auto *move = new MyMoveWidget(&window);
        move->setGeometry(20 + i * 56, 684, 40, 40);
        // Frame i × 6 + 1 for i = 0 to 3 gives 1, 7, 13 and 19, matching the caption.
        for (int skip = 0; skip < i * 6 + 1; ++skip)
            move->showNextFrame();
    }

    window.show();

    // A message box and a selection dialog as the user meets them.
    MyQMessageBox box(480, 252);
    box.setTitle("Delete project", QString());
    // The project name contains < > and &, so it goes through escapeOutsideText before it is
    // joined with the fixed text around it.
    box.setText("Delete the project \"" +
                    MyQMessageBox::escapeOutsideText("Holiday <draft> & notes") +
                    "\" and its files? This cannot be undone.",
                MyQMessageBox::iconByNumber(2), QString());
    box.setButtons("Delete", "No");
    box.move(700, 40);
    box.show();

    MySelectQMessageBox select(480, 252);
    select.setTitle("The current video file had the subtitle file. Do you want to import it?",
                    QString());
    select.setItems({"Interview.en.srt", "Interview.fr.srt"}, {1, 2});
    select.setButtons("Import", "No");
    select.move(300, 520);
    select.show();

    // Waits until the window is really shown before anything is checked.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Shown for a person to look at when asked; the checks wait for nothing.
    const int seconds = qEnvironmentVariableIntValue("HALCREST_GALLERY_SECONDS");
    // Without the variable, or with 0, nothing waits.
    if (seconds > 0)
        QTest::qWait(seconds * 1000);

    // Polls until the bar shows, since the list may finish its layout in later events.
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());
    // Every window drawn once more now, so that what drawing warns of is seen.
    for (QWidget *shown : {static_cast<QWidget *>(&window), static_cast<QWidget *>(&box),
                           static_cast<QWidget *>(&select)})
        shown->grab();
    // On failure the message lists each unexpected warning on its own line.
    QVERIFY2(warnings.unexpected().isEmpty(), qPrintable(warnings.unexpected().join('\n')));
    // Still exactly ten rows: the pool did not grow for 200 entries.
    QCOMPARE(list->contentWidget()->findChildren<MyTableItemWidget *>().size(), 10);
}

QTEST_MAIN(TestWidgetGallery)
#include "tst_widgetgallery.moc"
