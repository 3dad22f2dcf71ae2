// A look at the side panel: the profile list and the style editor beside a
// preview of a subtitle drawn by the engine with the current profile, and a
// timeline holding that subtitle. Not a test; run it under a display and
// click around. It uses the real built-in profiles of the build's
// application folder and a scratch HOME, so the user's profiles stay alone.
//
// Usage: style_gallery [--edit N] [--pick N] [--text "..."]
//   --pick N  makes the N-th listed profile current (1 = the top row)
//   --edit N  opens the style editor on the N-th listed profile

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "engine/CItemlistInterface.h"
#include "engine/CSubTitleItem.h"
#include "engine/VDstData.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "style/AttrabuteProfileWidget.h"
#include "style/AttrabuteWidget.h"
#include "style/ProfileItemWidget.h"
#include "timeline/CTrackItem.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/BgIconButton.h"
#include "TestMainWindowServices.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// A 1080p frame with a dusk gradient, so every profile's colours show.
QImage backgroundFrame()
{
    QImage frame(1920, 1080, QImage::Format_ARGB32);
    QPainter painter(&frame);
    QLinearGradient sky(0, 0, 0, 1080);
    sky.setColorAt(0.0, QColor("#3a6ea5"));
    sky.setColorAt(0.6, QColor("#e7a977"));
    sky.setColorAt(1.0, QColor("#5b4a3f"));
    painter.fillRect(frame.rect(), sky);
    painter.setBrush(QColor("#2d3b2a"));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(500, 1250), 900, 450);
    painter.drawEllipse(QPoint(1600, 1300), 900, 500);
    return frame;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addOption({"pick", "Make the N-th listed profile current.", "N"});
    parser.addOption({"edit", "Open the style editor on the N-th listed profile.", "N"});
    parser.addOption({"text", "The subtitle's text.", "text",
                      "Evening falls over the hills\nthe lights come on one by one"});
    parser.process(application);

    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName("Velmorin", "Halcrest");
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");
    g_AppDirPath = QCoreApplication::applicationDirPath() + "/../../bin";

    // The main window at its first size, with player, side panel and
    // timeline where it puts them.
    TestMainWindowServices services;
    QWidget &window = services.window;
    window.setWindowTitle("Side panel");
    window.resize(1106, 676);
    window.setStyleSheet("QWidget#window{background:#1b1b1e;}");
    window.setObjectName("window");

    QLabel preview(&window);
    preview.setGeometry(12, 45, 686, 347);
    preview.setStyleSheet("QLabel{background:black;}");

    TimeLineWidget timeline(&window);
    services.timeLineWidget = &timeline;
    timeline.setGeometry(24, 448, 1058, 204);
    timeline.loadSkin();
    timeline.retranslateUi();
    timeline.resetLayout();

    AttrabuteWidget panel(&window);
    services.attributePanel = &panel;
    panel.setGeometry(710, 45, 384, 347);
    panel.Layout();
    panel.initUI();
    panel.retranslateUi();

    TrackLine *line = timeline.GetTrackLine4ID(TimeLineWidget::kSubtitleListId);
    VESDKManager::CItemBaseInterface *engineItem =
        line->SDKTracklist->AddSubTitleItem(parser.value("text").toStdString(), 0, 4000000);
    CTrackItem *trackItem = line->createTrackItem(engineItem);
    line->addTrackItem(trackItem);
    QObject::connect(&timeline, &TimeLineWidget::currentSelectItem, &panel,
                     &AttrabuteWidget::setCurrentItem);
    timeline.selectItem4SDKItem(engineItem);
    panel.setCurrentItem(trackItem, line);

    // The preview draws its own copy of the selected subtitle, so it never
    // touches the timeline's play state.
    VESDKManager::VDstData format = {};
    format.Width = 1920;
    format.Height = 1080;
    std::unique_ptr<VESDKManager::CSubTitleItem> drawn(new VESDKManager::CSubTitleItem(0));
    drawn->Init(&format, 0);
    const QImage background = backgroundFrame();
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        drawn->text = static_cast<VESDKManager::CSubTitleItem *>(engineItem)->text;
        QImage frame = background.copy();
        drawn->ProcessVideo(frame.bits(), 0);
        preview.setPixmap(QPixmap::fromImage(
            frame.scaled(preview.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    });
    refresh.start(150);

    window.show();
    AttrabuteProfileWidget *profiles = panel.profileWidget();
    profiles->loadProfiles();
    const auto rowOf = [profiles](const QString &number) -> ProfileItemWidget * {
        const int index = number.toInt() - 1;
        if (index < 0 || index >= profiles->profiles().size())
            return nullptr;
        return profiles->findItemByData(profiles->profiles().at(index));
    };
    if (ProfileItemWidget *row = rowOf(parser.value("pick")))
        profiles->profileItemClicked_slots(row);
    if (ProfileItemWidget *row = rowOf(parser.value("edit")))
        row->editsButton_slots();
    return application.exec();
}
