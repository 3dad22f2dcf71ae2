// Shows the speech-to-text page with a row in every state, for a look at
// the page under a real X server (screenshots); not run by ctest.
//   toolpages_showcase [seconds]

#include "common/QCommonUtils.h"
#include "resources/HalcrestResources.h"
#include "skin/SkinHelper_QSetting.h"
#include "tools/GenVideoSubtitleItemData.h"
#include "tools/GenVideoSubtitlesWidget.h"
#include "widgets/MyTableListWidget.h"

#include <QApplication>
#include <QTimer>

// Builds the speech-to-text page at 1366 by 768 on a dark styled background and gives it the same
// show, layout, style and text steps as the other pages. It then adds eight rows from made-up
// paths and overwrites each row's state, stage, progress and media facts by hand, so that every
// state shows at once. The rows table and page.items() are matched by index, so the page must
// return one item per path, in order. The second row is selected and current, and the last row
// gets a fail reason. Each row is then refreshed to redraw from those fields. The program quits
// after the given seconds, five by default.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    halcrestInitResources();
    MyQtCustom::QCommonUtils::InitName(QStringLiteral("Velmorin"), QStringLiteral("Halcrest"));
    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");

    GenVideoSubtitlesWidget page;
    page.setStyleSheet("GenVideoSubtitlesWidget{background-color:#202124;}");
    page.setAttribute(Qt::WA_StyledBackground);
    page.setGeometry(0, 0, 1366, 768);
    page.show();
    page.layoutWidgets();
    page.updateStyleSheet();
    page.retranslateUi();

    const struct
    {
        const char *name;
        int state;
        int stage;
        int progress;
    } rows[] = {{"interview_2024_final_cut.mp4", -1, 0, 0},
                {"lecture week 3.mkv", 0, 0, 0},
                {"product_demo.mov", 1, 1, 5200},
                {"podcast-episode-12.mp3", 1, 0, 1800},
                {"holiday clip.mp4", 2, 0, 0},
                {"broken_upload.avi", 3, 0, 0},
                {"conference keynote with a very long name that needs shortening.mp4", 4, 0, 0},
                {"talk.mp4", 3, 0, 0}};
    QStringList paths;
    for (const auto &row : rows)
        paths << QStringLiteral("/home/user/Videos/") + row.name;
    page.addItemsFromPaths(paths);
    const QList<VoiceData *> items = page.items();
    for (int i = 0; i < items.size(); ++i) {
        VoiceData *item = items.at(i);
        item->state = rows[i].state;
        item->stage = rows[i].stage;
        item->progress = rows[i].progress;
        item->duration = qint64(60 + 37 * i) * 1000000;
        item->fileSize = qint64(1 + i) * 7340032;
        item->audioCodec = i % 2 ? "aac" : "mp3";
        item->channels = 1 + i % 2;
        item->sampleRate = 44100;
        if (i == 1)
            item->selected = true;
    }
    qobject_cast<GenVideoSubtitleItemData *>(items.last())->failReason =
        QObject::tr("Output file exists");
    page.currentItem = items.at(1);
    for (VoiceData *item : items)
        page.refreshItem(item);
    page.showConvertButton(false);

    const int seconds = argc > 1 ? QString(argv[1]).toInt() : 5;
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
