#include "media/MediaObject.h"

#include "app/services/MainWindowServices.h"
#include "common/QCommonUtils.h"
#include "common/SrtFormat.h"
#include "engine/CConvertInterface.h"
#include "engine/CItemlistInterface.h"
#include "engine/CLibassConvert_Interface.h"
#include "engine/CRenderInterface.h"
#include "engine/CSubTitleItem.h"
#include "media/GetVideoInfoThread.h"
#include "media/LoadingMedia2ProgressWidget.h"
#include "timeline/PlayWidget.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/LoadingWidget.h"
#include "widgets/MyQMessageBox.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QUndoStack>
#include <QtConcurrent>

using MyQtCustom::QCommonUtils;

namespace {

// Items made for a row that did not take them.
void deleteItems(const std::vector<VESDKManager::CItemBaseInterface *> &items)
{
    for (VESDKManager::CItemBaseInterface *item : items)
        delete item;
}

} // namespace

std::atomic<MediaObject *> MediaObject::s_relayTarget{nullptr};

void SDKMsgCallBack(int code, int value)
{
    if (MediaObject *media = MediaObject::s_relayTarget.load())
        emit media->sdkMsgSignal(code, value);
}

MediaObject::MediaObject(QObject *parent) : QObject(parent)
{
    // Queued even from the interface thread itself, so that every message
    // arrives in the order it was sent.
    connect(this, SIGNAL(sdkMsgSignal(int, int)), this, SLOT(sdkMsgtodo_slots(int, int)),
            Qt::QueuedConnection);
    s_relayTarget = this;
}

MediaObject::~MediaObject()
{
    MediaObject *self = this;
    s_relayTarget.compare_exchange_strong(self, nullptr);
    // An export cut short by the end of the program leaves no partial file.
    if (m_exportStarted)
        VESDKManager::CConvertInterface::getInstance()->StopAndWait();
    dropExportTemporary();
    if (m_videoInfoThread) {
        m_videoInfoThread->wait();
        delete m_videoInfoThread;
    }
    delete m_timer;
}

void MediaObject::sdkMsgtodo_slots(int code, int value)
{
    switch (code) {
    case VESDKManager::kMsgFinished: {
        closeProgressDialog();
        // A stopped or failed export is told as such by the file's finishing.
        if (!finishExportFile(value))
            break;
        const int answer = MyQMessageBox::information(
            QString(), tr("Conversion succeeded. Do you want open the folder?"), tr("Yes"),
            tr("No"), QPixmap());
        if (answer == 1)
            QCommonUtils::QDesktopServices_OpenFolder(QFileInfo(m_exportFile).absolutePath());
        break;
    }
    case VESDKManager::kMsgProgress:
        if (m_exportProgress) {
            m_exportProgress->progressBar()->setRange(0, 10000);
            m_exportProgress->progressBar()->setValue(qBound(0, value, 10000));
        }
        break;
    case VESDKManager::kMsgNewFrame:
        if (MainWindowServices *services = MainWindowServices::instance())
            if (PlayWidget *player = services->player())
                player->showFrame();
        break;
    case VESDKManager::kMsgEnd:
        if (MainWindowServices *services = MainWindowServices::instance())
            if (PlayWidget *player = services->player())
                player->seekTo(0);
        break;
    default:
        break;
    }
}

// ---- The subtitle row --------------------------------------------------------

TrackLine *MediaObject::subtitleLine() const
{
    MainWindowServices *services = MainWindowServices::instance();
    TimeLineWidget *timeline = services ? services->timeline() : nullptr;
    return timeline ? timeline->GetTrackLine4ID(kSubtitleListId) : nullptr;
}

VESDKManager::CItemlistInterface *MediaObject::subtitleList() const
{
    TrackLine *line = subtitleLine();
    return line ? line->SDKTracklist : nullptr;
}

QVector<SubtitleEntry> MediaObject::subtitleEntries() const
{
    QVector<SubtitleEntry> entries;
    VESDKManager::CItemlistInterface *list = subtitleList();
    if (!list)
        return entries;
    for (VESDKManager::CItemBaseInterface *item : *list->getItemList()) {
        auto *subtitle = dynamic_cast<VESDKManager::CSubTitleItem *>(item);
        if (!subtitle)
            continue;
        entries.append({subtitle->TimeLineStartPos, subtitle->TimeLineEndPos,
                        QString::fromStdString(subtitle->text),
                        QString::fromStdString(subtitle->transtate_text)});
    }
    return entries;
}

void MediaObject::replaceSubtitleRow(std::vector<VESDKManager::CItemBaseInterface *> subtitles)
{
    TrackLine *line = subtitleLine();
    if (!line) {
        deleteItems(subtitles);
        return;
    }
    // The edits on the stack belong to the row's old items: undoing one of
    // them would bring an old item back among the new ones.
    if (QUndoStack *stack = MainWindowServices::instance()->undoStack())
        stack->clear();
    // The engine takes every cue at once (the preview and the exports see the
    // whole row); only the cues in view get widgets.
    line->replaceWithItems(std::move(subtitles));
    VESDKManager::CLibassConvert_Interface::GetInstance()->SetParamChange();
    VESDKManager::CRenderInterface::getInstance()->froceUpdateRender();
}

bool MediaObject::parseSrtTime(const QString &line, qint64 *start, qint64 *end)
{
    qint64 startMs = 0;
    qint64 endMs = 0;
    if (SrtFormat::parseTimeLine(line, &startMs, &endMs) != SrtFormat::TimeLine::Read)
        return false;
    *start = startMs * 1000;
    *end = endMs * 1000;
    return true;
}

// SRT and WebVTT are told apart by the file's first line, as every reader of
// the program tells them apart.
bool MediaObject::readSrtFile(const QString &path)
{
    const RowClaim claim(this, RowFill::Import);
    return claim.isHeld() && readSubtitleFile(path, claim, true) == ReadOutcome::Replaced;
}

bool MediaObject::readVttFile(const QString &path)
{
    return readSrtFile(path);
}

MediaObject::RowClaim::RowClaim(MediaObject *media, RowFill job)
    : m_media(media), m_held(!media->refuseWhileRowIsFilled()), m_project(currentProject())
{
    if (m_held)
        m_media->m_rowFill = job;
}

MediaObject::RowClaim::~RowClaim()
{
    if (m_held)
        m_media->m_rowFill = RowFill::None;
}

MediaObject::ProjectStamp MediaObject::currentProject()
{
    ProjectStamp stamp;
    MainWindowServices *services = MainWindowServices::instance();
    if (!services)
        return stamp;
    stamp.window = services;
    stamp.generation = services->projectGeneration();
    return stamp;
}

bool MediaObject::refuseWhileRowIsFilled()
{
    if (m_rowFill == RowFill::None)
        return false;
    information(QString(),
                m_rowFill == RowFill::Import
                    ? tr("A subtitle file is still being imported. Please wait until it has "
                         "finished.")
                    : tr("Subtitles are still being generated. Please wait until the generation "
                         "has finished."));
    return true;
}

MediaObject::ReadOutcome MediaObject::readSubtitleFile(const QString &path, const RowClaim &claim,
                                                       bool tellUser)
{
    std::vector<VESDKManager::CItemBaseInterface *> subtitles;
    QVector<SrtProblem> problems;
    SubtitleFileReader::Outcome outcome = SubtitleFileReader::CannotOpen;
    // A file of a hundred thousand cues takes a while to parse, and as long
    // to make into items: both happen while the window waits, so the row only
    // takes the finished items.
    whileTheWindowWaits([&] {
        QVector<SubtitleCue> cues;
        outcome = SubtitleFileReader::readFile(path, &cues, &problems);
        if (outcome != SubtitleFileReader::Read)
            return;
        subtitles.reserve(size_t(cues.size()));
        for (const SubtitleCue &cue : cues) {
            subtitles.push_back(VESDKManager::CItemlistInterface::NewSubTitleItem(
                cue.text.toStdString(), cue.start, cue.end));
        }
    });
    const QString name = MyQMessageBox::escapeOutsideText(QFileInfo(path).fileName());
    // The window stays live while it waits: the project may have given way
    // to another, whose row and undo stack are none of this file's business.
    if (outcome == SubtitleFileReader::Read && !claim.projectIsCurrent()) {
        deleteItems(subtitles);
        if (tellUser) {
            information(QString(), tr("The subtitle file %1 was not imported, because another "
                                      "project was opened while it was read.")
                                       .arg(name));
        }
        return ReadOutcome::Discarded;
    }
    const ReadOutcome result =
        outcome == SubtitleFileReader::Read ? ReadOutcome::Replaced : ReadOutcome::Kept;
    if (result == ReadOutcome::Replaced)
        replaceSubtitleRow(std::move(subtitles));
    if (!tellUser || (result == ReadOutcome::Replaced && problems.isEmpty()))
        return result;
    // The first thing in the file that hid a cue, with its line.
    const QString problem =
        problems.isEmpty() ? QString() : MyQMessageBox::escapeOutsideText(problems.first().text());
    QString text;
    switch (outcome) {
    case SubtitleFileReader::Read:
        text = tr("%n subtitle(s) of %1 could not be read and were left out; the others were "
                  "imported. %2",
                  nullptr, problems.size())
                   .arg(name, problem);
        break;
    case SubtitleFileReader::CannotOpen:
        text = tr("The subtitle file %1 cannot be opened.").arg(name);
        break;
    case SubtitleFileReader::TooLarge:
        text = tr("The subtitle file %1 is larger than 50 MB and was not imported.").arg(name);
        break;
    default:
        text = tr("No subtitles were found in %1. The subtitles of the project are unchanged.")
                   .arg(name);
        if (!problem.isEmpty())
            text += QLatin1Char(' ') + problem;
        break;
    }
    information(QString(), text);
    return result;
}

// ---- Common pieces -------------------------------------------------------------

void MediaObject::whileTheWindowWaits(const std::function<void()> &work)
{
    QFuture<void> future = QtConcurrent::run(work);
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished()) {
        QPointer<MyQtCustom::LoadingWidget> cover;
        if (QWidget *window = mainWindow()) {
            cover =
                new MyQtCustom::LoadingWidget(window, QStringLiteral(":/images/login/loading.gif"));
            cover->setbgWidgetShow(false);
            cover->updateText(tr("Loading..."));
            cover->movie()->start();
            cover->show();
            cover->raise();
        }
        loop.exec();
        delete cover.data();
    }
    // A loop that ended early (the program quits) still leaves nothing running.
    future.waitForFinished();
}

QWidget *MediaObject::mainWindow() const
{
    MainWindowServices *services = MainWindowServices::instance();
    return services ? services->mainWindow() : nullptr;
}

void MediaObject::stopPlayer()
{
    MainWindowServices *services = MainWindowServices::instance();
    if (PlayWidget *player = services ? services->player() : nullptr)
        player->stop();
}

void MediaObject::pausePlayer()
{
    MainWindowServices *services = MainWindowServices::instance();
    if (PlayWidget *player = services ? services->player() : nullptr)
        player->pause();
}

void MediaObject::information(const QString &title, const QString &text)
{
    MyQMessageBox::information(title, text, tr("OK"), QString(), QPixmap());
}

void MediaObject::runProgressDialog(LoadingMedia2ProgressWidget *dialog)
{
    // The dialog lives inside the window as a child, which modality does not
    // cover: a bare overlay takes the window's input while it is up.
    if (QWidget *parent = dialog->parentWidget()) {
        delete m_progressBlocker.data();
        m_progressBlocker =
            new MyQtCustom::LoadingWidget(parent, QStringLiteral(":/images/login/loading.gif"));
        m_progressBlocker->show();
        m_progressBlocker->raise();
    }
    QCommonUtils::moveDialogToCenter(dialog, g_DialogParent);
    dialog->raise();
    dialog->exec();
}

void MediaObject::closeProgressDialog()
{
    delete m_progressBlocker.data();
    if (!m_exportProgress)
        return;
    m_exportProgress->finish();
    m_exportProgress->deleteLater();
    m_exportProgress = nullptr;
}
