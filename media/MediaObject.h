#pragma once

#include "app/services/MediaOperations.h"
#include "media/MediaJobProcess.h"
#include "media/SubtitleFileReader.h"
#include "media/SubtitleFileWriter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <vector>

class GetVideoInfoThread;
class LoadingMedia2ProgressWidget;
class MainWindowServices;
class QTimer;
class TrackLine;

namespace MyUtilsDecoder {
struct VACoderINFO;
}
namespace VESDKManager {
class CItemBaseInterface;
struct ConvertOpts;
class CItemlistInterface;
} // namespace VESDKManager
namespace MyQtCustom {
class LoadingWidget;
}

// Every media and subtitle operation of the editor: importing media and
// subtitle files, exporting the video and the subtitles, speech recognition
// and translation of the subtitle row. It also carries the engine's export
// messages onto the interface thread. The main window makes one.
class MediaObject : public QObject, public MediaOperations
{
    Q_OBJECT

public:
    explicit MediaObject(QObject *parent = nullptr);
    ~MediaObject() override;

    // The engine list id of the subtitle row.
    static constexpr int kSubtitleListId = 10001;

    // ---- Import -------------------------------------------------------------
    // An empty path asks the user for a file first.
    void importMedia(const QString &path) override;
    void startMediaProbe(const QString &path);
    // True when a subtitle file beside the media was chosen (and read).
    bool offerSubtitleFile(const QString &path);
    // The subtitle files a media file is offered: those named after its whole
    // base name and a full stop, ending in .srt or .vtt, sorted by name.
    static QStringList subtitleFilesBeside(const QString &mediaPath);

    // Every way of filling the subtitle row (this import, the file offered
    // after a media import, speech recognition) takes the row for itself
    // until its result is in: one asked for meanwhile is refused with a
    // message, and a result whose project was replaced meanwhile is dropped.
    void importSubtitle(const QString &path) override;
    // Replace the subtitle row with the file's cues when it holds at least
    // one; otherwise the row stays and the user is told why.
    bool readSrtFile(const QString &path);
    bool readVttFile(const QString &path);
    static bool parseSrtTime(const QString &line, qint64 *start, qint64 *end);

    // ---- Export -------------------------------------------------------------
    void exportVideo();
    void exportSRT();
    void exportASS();
    void exportTXT();
    // The export options for a main media described by `info` (null: none).
    static void fillConvertOpts(const MyUtilsDecoder::VACoderINFO *info,
                                VESDKManager::ConvertOpts *options);
    // `base` + `extension`, or the first free `base`-n + `extension`.
    static QString proposeFileName(const QString &base, const QString &extension);
    // Whether `path` (links followed) is a file the project reads: an item's
    // media, the project's description or a file of its "project" folder.
    bool isProjectFile(const QString &path) const;

    // ---- Speech recognition and translation ---------------------------------
    void generateSubtitleAI() override;
    bool offerSubtitleAI(const QString &path);
    bool generateSubtitleByHelper(const QString &path);
    void translateSubtitleAI(const QString &language) override;
    bool translateSubtitleByHelper(const QString &language);
    // The helper's recognition action for the stored choice and the attempt
    // (0 or 1); empty when that choice runs no helper.
    static QString recognitionAction(const QString &setting, int attempt);
    // The helper's translator for the stored choice and the attempt.
    static QString translatorName(const QString &setting, int attempt);

    int videoWidth() const override { return m_videoWidth; }
    int videoHeight() const override { return m_videoHeight; }

    int m_videoWidth = 1920;
    int m_videoHeight = 1080;
    QString m_exportFile;
    // While a video export runs: the file the encoder writes, held open (so
    // that no sweep of leftovers takes it) until the export ends, and the
    // file (links followed) it replaces once complete.
    QString m_exportTemporary;
    int m_exportHandle = -1;
    QString m_exportTarget;
    LoadingMedia2ProgressWidget *m_exportProgress = nullptr;
    // An export was started by this object (and may still run).
    bool m_exportStarted = false;
    GetVideoInfoThread *m_videoInfoThread = nullptr;
    QTimer *m_timer = nullptr;

signals:
    void sdkMsgSignal(int code, int value);

public slots:
    void getVideoInfoThread_Finished();
    void m_timer_slots();
    void sdkMsgtodo_slots(int code, int value);

private:
    friend void SDKMsgCallBack(int code, int value);

    // What fills the subtitle row, one at a time.
    enum class RowFill { None, Import, Recognition };
    // Which project is open: the window, and the window's number for it.
    struct ProjectStamp
    {
        const MainWindowServices *window = nullptr;
        quint64 generation = 0;
        bool operator==(const ProjectStamp &other) const
        {
            return window == other.window && generation == other.generation;
        }
    };
    // Holds the subtitle row for one job, from its first question to its
    // result, and remembers the project the job was asked for. A claim made
    // while another job holds the row is not held, and the user has been
    // told why.
    class RowClaim
    {
    public:
        RowClaim(MediaObject *media, RowFill job);
        ~RowClaim();
        RowClaim(const RowClaim &) = delete;
        RowClaim &operator=(const RowClaim &) = delete;

        bool isHeld() const { return m_held; }
        bool projectIsCurrent() const { return m_project == currentProject(); }

    private:
        MediaObject *m_media;
        bool m_held = false;
        ProjectStamp m_project;
    };
    enum class ReadOutcome { Replaced, Kept, Discarded };

    static ProjectStamp currentProject();
    // While a job holds the subtitle row: tells the user and returns true.
    bool refuseWhileRowIsFilled();
    TrackLine *subtitleLine() const;
    VESDKManager::CItemlistInterface *subtitleList() const;
    QVector<SubtitleEntry> subtitleEntries() const;
    // Replaces the row with the file's cues when it holds at least one and the
    // claim's project is still open (Discarded otherwise, the cues dropped);
    // with `tellUser`, says what kept cues out.
    ReadOutcome readSubtitleFile(const QString &path, const RowClaim &claim, bool tellUser);
    // Runs `work` on a worker thread while the window stays live behind a
    // cover that takes its input; returns when the work is done.
    void whileTheWindowWaits(const std::function<void()> &work);
    // The row gives way to subtitle items made beforehand, of no list yet.
    void replaceSubtitleRow(std::vector<VESDKManager::CItemBaseInterface *> subtitles);
    // Redraws the pictures and hands the selected item to the panels again.
    void showTranslations();
    void exportSubtitleFile(const QString &extension, const QString &filter);
    // Tells the user and returns true when `path` is one of the project's files.
    bool refuseProjectFile(const QString &path);
    void tellExportFailure(const QString &reason);
    static QString refusalText(int refusal);
    // Puts a finished video in place of its target, or removes what a stopped
    // or failed export left; true when the export succeeded, otherwise the
    // user has been told.
    bool finishExportFile(int outcome);
    // Removes the export's work file and lets it go.
    void dropExportTemporary();
    // Asks `question` first when it is not empty, then, for an empty path,
    // for a file (remembering its folder for the next import); "" when the
    // user declines.
    QString chooseImportFile(const QString &path, const QString &question, const QString &caption,
                             const QString &filter);
    QString projectName() const;
    QString exportFolder() const;
    // Shows `dialog` over the window until its work ends it, with the rest of
    // the window taking no input meanwhile.
    void runProgressDialog(LoadingMedia2ProgressWidget *dialog);
    void closeProgressDialog();
    void endMediaProbe();
    void information(const QString &title, const QString &text);
    // Why a helper run left no result, as the message box shows it (escaped):
    // the helper is missing, says what it cannot do (into `language`, for a
    // translation), or failed for a reason of its own. "" when it said
    // nothing of a failure.
    static QString helperFailure(const MediaJobProcess::Outcome &outcome, const QString &language);
    QWidget *mainWindow() const;
    void stopPlayer();
    void pausePlayer();

    // The object the export's callback reaches; read on the worker thread.
    static std::atomic<MediaObject *> s_relayTarget;
    // Takes the window's input while a progress dialog is up.
    QPointer<MyQtCustom::LoadingWidget> m_progressBlocker;
    RowFill m_rowFill = RowFill::None;
};

// The export's message callback: runs on the engine's worker thread and only
// hands the message to the media object's signal.
void SDKMsgCallBack(int code, int value);
