// The real program (its start-up, window, signal handling and event loop, as
// main runs them) with one job started the way a user starts it, for the
// test that ends the program while the job's helper runs.
//   halcrest_withjob speech <application folder> <media file>
//       the tools mode: the file on the speech-to-text page, then Generate All
//   halcrest_withjob translate <application folder> <SRT file>
//       a new project: the file on the subtitle row, then AI Translate to Spanish
// The application folder is where the job's programs are looked up.

#include "app/HalcrestMain.h"
#include "app/MainWidget.h"
#include "common/ProgramPaths.h"
#include "engine/CItemlistInterface.h"
#include "media/MediaObject.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "toolkit/ToolsMainWidget.h"
#include "tools/ToolsBaseWidget.h"

#include <QTimer>

namespace {

// Calls `ready` every few milliseconds until it answers true.
void whenReady(QObject *owner, const std::function<bool()> &ready)
{
    auto *poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, owner, [poll, ready] {
        if (!ready())
            return;
        // A job's wait runs a loop of its own, which deletes nothing later.
        poll->stop();
        poll->deleteLater();
    });
    poll->start(10);
}

int subtitleItemCount(MainWidget &window)
{
    TrackLine *line = window.timeline()->GetTrackLine4ID(MediaObject::kSubtitleListId);
    return line && line->SDKTracklist ? int(line->SDKTracklist->getItemList()->size()) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const QString job = QString::fromLocal8Bit(argv[1]);
    const QString appFolder = QString::fromLocal8Bit(argv[2]);
    const QString input = QString::fromLocal8Bit(argv[3]);
    return runHalcrest(argc, argv, [&](MainWidget &window) {
        g_AppDirPath = appFolder;
        if (job == QLatin1String("speech")) {
            window.openproject_slots(QStringLiteral("EasyMode"));
            ToolsBaseWidget *page = window.toolsWidget()->toolPage(0);
            page->addFiles({input});
            whenReady(&window, [page] {
                if (page->items().isEmpty())
                    return false;
                page->convertButton_slots();
                return true;
            });
        } else {
            window.openproject_slots(QStringLiteral("NULL"));
            auto *media = dynamic_cast<MediaObject *>(window.mediaOperations());
            media->readSrtFile(input);
            whenReady(&window, [&window, media] {
                if (subtitleItemCount(window) == 0)
                    return false;
                // From the event loop, as a menu command runs.
                QTimer::singleShot(0, media, [media] { media->translateSubtitleAI("es"); });
                return true;
            });
        }
    });
}
