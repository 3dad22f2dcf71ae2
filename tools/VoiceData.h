#pragma once

#include "common/JobProcess.h"
#include "tools/MediaInfoReport.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class OCRExtractThread;

// One file of a batch tool's list and the owner of the job that converts it:
// the media description the probe found, the job's state, stage, progress and
// retry count, and the one child process that runs every step.
//
// Each step writes its result under a partial name ("<base>.part.<ext>") that
// becomes the result's real name only when the step's program ends cleanly
// and what it wrote is whole (the media tool ends with exit code 0 after a
// write that failed), so an interrupted or cut step never leaves a file that
// a later start takes as done.
class VoiceData : public QObject
{
    Q_OBJECT

public:
    enum State { StateNew = -1, StateWaiting, StateRunning, StateDone, StateFailed, StateStopped };
    enum Stage {
        StageAudio = 0,
        StageRecognition = 1,
        StageTranslation = 2,
        StageVideoEncoding = 3,
        StageFrames = 4
    };
    // The smallest result that counts as one.
    static constexpr qint64 kMinimumResultSize = 1024;
    static constexpr int kMaximumRetries = 5;

    explicit VoiceData(QObject *parent = nullptr);
    ~VoiceData() override;

    // Copies the file's description (not the job's state) from `other`.
    void copyFrom(const VoiceData &other);

    virtual bool isUnsupportedVideo();

    // ---- Job steps -----------------------------------------------------------
    // The lowest video bit rate that keeps captions drawn into a picture of
    // this size legible (bit/s).
    static int legibleBitrateFloor(int width, int height);
    virtual void videoEncodeArgs(QStringList &arguments);
    // The same for an output in WebM, which holds VP8 and VP9 pictures only.
    void webmVideoEncodeArgs(QStringList &arguments);
    virtual void extractAudio(const QString &wavPath);
    virtual void extractFrames(const QString &framesFolder, int framesPerSecond);
    virtual void runSpeechRecognition(const QString &inputWav, const QString &outputPath);
    virtual void runTranslate(const QString &inputSrt, const QString &languageCode,
                              const QString &outputJson);
    // Writes the helper's translation JSON as SRT; mode 1 source over
    // translation, 2 translation over source, else the translation alone.
    virtual bool jsonToSrt(const QString &jsonPath, const QString &srtPath, int mode);
    // The SRT text of the translation JSON at `jsonPath` (mode as above);
    // false, and a line in the log, when it cannot be read or is malformed.
    static bool readJsonAsSrt(const QString &jsonPath, int mode, QByteArray *srt);
    // Writes a job's result file so that it is whole on the disk, or not
    // there; a failure is logged and its system's reason handed to `reason`.
    static bool writeResultFile(const QString &path, const QByteArray &bytes,
                                QString *reason = nullptr);
    // Runs `work` on a worker thread: file work (reading a step's result,
    // writing the output, copying a step's input) can wait long for a busy
    // disk, and the window must not wait with it. `then` follows on the
    // item's thread with what `work` returned ("" or why it failed), unless
    // the item goes first (it waits for the work to end). The item is busy
    // until then. `work` must not touch the item.
    void runFileWork(const std::function<QString()> &work,
                     const std::function<void(const QString &failure)> &then);
    virtual void startOcrThread(const QString &framesFolder, const QString &srtPath,
                                int framesPerSecond, const QString &textPath);
    // Switches later helper runs to the other helper build when `output`
    // shows that this one cannot start.
    virtual void checkHelperOutputError(const QString &output);
    static void logCommandLine(const QStringList &arguments);

    // A held file stays under its partial name when its step ends cleanly,
    // until the tool has looked at it (releaseHeldResult, dropHeldResult).
    enum class StepResult { File, Folder, HeldFile };
    // Starts `program` with `arguments` as the current step. The program is to
    // write `partialPathFor(resultPath)` (a file, or a folder that is made
    // here); its end reaches ffmpegProcess_Finished. A program that is missing
    // or cannot start ends the step as failed.
    //
    // With a `reportName` (a bare file name of letters, digits, '-' and '.',
    // the item's own: a file of that name in `workingFolder` is removed
    // first), the media tool also writes its report at the verbose level to
    // that file: what it counts of each stream stays off the step's output,
    // which is what the log, the reasons shown and the retries go by, at the
    // tool's default level. At that level nothing of the user's own
    // subtitles is in the output; at the verbose one the subtitle filter
    // prints every cue.
    void startStep(const QString &program, const QStringList &arguments,
                   const QString &workingFolder, const QString &resultPath,
                   StepResult kind = StepResult::File, const QString &reportName = QString());
    // The partial file of a held result that ended cleanly; "" when none.
    QString heldResult() const;
    // Gives the held result its final name, never over another file; false
    // (and the held file gone) when it cannot, with the reason in `error`.
    bool releaseHeldResult(QString *error);
    void dropHeldResult();
    // "<folder>/<base>.part.<suffix>" for "<folder>/<base>.<suffix>", the
    // base cut short where the name would not fit the folder (FittedName).
    static QString partialPathFor(const QString &resultPath);

    // ---- Readers of recorded program output ----------------------------------
    // The time stamp of a media tool status line ("00:00:30.00"), or "".
    static QString parseTimeField(const QString &line);
    // What the output slot does with one chunk of the process's output.
    void handleProcessOutput(const QString &output, const QString &errorOutput);
    // The JSON-to-SRT conversion on texts; false when `json` is not an object
    // or holds a time beyond what the time type holds.
    static bool convertJsonToSrtText(const QByteArray &json, int mode, QByteArray *srt,
                                     QString *error = nullptr);
    // "HH:MM:SS,mmm" of a time in microseconds.
    static QString srtTimeText(qint64 microseconds);

    // Whether the last step's program ended by itself with exit code 0.
    bool lastStepClean() const { return m_lastStepClean; }
    // What went wrong in the last step that did not end cleanly: the line of
    // its program's output that says so, else how the program ended; "" when
    // the step ended cleanly or nothing is known.
    QString lastStepError() const { return m_lastStepError; }
    // The helper program said that another attempt cannot change its failure
    // (an unusable input, no speech, a language it cannot translate into).
    bool lastStepPermanent() const { return m_lastStepPermanent; }
    // The beginning and the end of the last step's output.
    QString lastStepOutput() const;
    // Removes the work files that batch items and the editor's jobs of an
    // earlier run of the program left behind (it was killed or crashed). Nothing is removed
    // while another running copy of the program may be using them: each copy
    // holds a shared lock on the work folder for as long as it runs. Files
    // named with this program's process id belong to its running jobs and stay.
    static void removeStaleWorkFiles();
    // The stem of this item's work file names: the MD5 of the input path, the
    // program's process id and the item's own number, so that two rows of one
    // file never share a work file and the start-up clean-up knows whose it is.
    QString workFileStem() const;
    // True while a program of the job is alive or an end report is still to
    // come (also after a stop, until the killed program is gone): such an
    // item holds a running place and cannot be started again yet.
    bool isBusy() const;

    // ---- The file and its media ----------------------------------------------
    QString fileName;
    QString filePath;
    qint64 fileSize = 0;
    qint64 duration = 0;
    int hasVideo = 0;
    // The picture as stored; shown turned by `rotation` degrees (0, 90, 180
    // or 270), so a quarter turn shows it `height` wide.
    int width = 0;
    int height = 0;
    int rotation = 0;
    int videoBitrate = 0;
    QString videoCodec;
    QString videoStreamInfo;
    int frameRate = 30;
    int hasAudio = 0;
    int audioStreamCount = 0;
    int sampleRate = 0;
    int channels = 0;
    int audioBitrate = 0;
    QString audioCodec;
    // Every sound and subtitle stream, in the file's order, and how many
    // files (fonts) the file carries.
    QVector<MediaStream> audioStreams;
    QVector<MediaStream> subtitleStreams;
    int attachmentCount = 0;
    QString audioStreamInfo;
    // The media probe has described the file: the fields above say what it
    // holds (a record made from a path alone knows nothing).
    bool probed = false;

    // ---- The job ---------------------------------------------------------------
    OCRExtractThread *ocrThread = nullptr;
    bool selected = false;
    // A child object, so that it follows the item to another thread.
    JobProcess process{this};
    int state = StateNew;
    bool finishIgnored = false;
    QString outputPath;
    int progress = 0;
    bool aborted = false;
    int retryCount = 0;
    bool showMediaInfo = true;
    bool canPreview = false;
    int stage = StageAudio;
    // Why the last run failed, shown on its row; "" when nothing is known.
    QString failReason;
    // Moves the shown progress on while a step runs (m_timer_slots).
    QTimer progressTimer;

public slots:
    virtual void startConvert();
    virtual void stopConvert();
    virtual void getProcessList(QStringList &pids, QStringList &parentPids);
    virtual QStringList getChildProcessIds();
    virtual void setFinishIgnored();
    virtual void ffmpegProcess_StandardOutput_slots();
    virtual void ffmpegProcess_Finished(int exitCode);
    virtual void ocrExtractThread_Finished();
    // One tick of the shown progress: up to the mark of the speech stage that
    // runs (speechStageProgressMark), where it waits for the step's end.
    virtual void m_timer_slots();

signals:
    void convertfinished(VoiceData *item);
    void updateProgress(VoiceData *item);

protected:
    // A step result of this item in the work folder: workFileStem() plus
    // `suffix`; "" when there is no private work folder. The file is the
    // job's: it is removed when the run ends, however it ends.
    QString workFile(const QString &suffix) const;
    // Another file the job keeps in the work folders, removed as above.
    void addWorkFile(const QString &path) const;
    // Copies `from` to the work file `to`, replacing it, whole or not at all;
    // the system's reason of a failure is logged and handed to `reason`. A
    // work file lives for one job: it is not forced to the disk (on a busy
    // disk that keeps the job waiting long).
    static bool copyToWorkFile(const QString &from, const QString &to, QString *reason = nullptr);
    // Writes the work file `path` whole or not at all, not forced to the disk
    // as above; false with the reason in `error`.
    static bool writeWorkFile(const QString &path, const QByteArray &bytes, QString *error);
    // Removes the job's work files (with their partial results and what the
    // helper program left beside them when it was killed).
    void removeWorkFiles();
    // Why the input cannot be worked on, before anything runs: it is gone, it
    // is not media (as the probe saw it), or `needsSound` and it has none.
    // "" when nothing stands in the way.
    QString inputProblem(bool needsSound) const;
    // The reason shown when the private work folder cannot be made.
    static QString noWorkFolderText();
    // The reason shown when a step's program said nothing of its failure.
    static QString noResultText();
    // Calls `report` (which reports the run's or the step's end) from the
    // event loop, once the caller has returned, as a program that fails to
    // start is reported; the item is busy until then.
    void reportEndLater(const std::function<void()> &report);
    // Ends the run as failed with `reason`, from inside a start or a step's end.
    void failRun(const QString &reason);
    // Starts the run again, or after the last retry fails it with `reason`
    // (noResultText() when it is empty).
    void retryOrFail(const QString &reason);
    // The same after a step that failed, except that a failure another run
    // cannot change (lastStepPermanent) ends the run at once.
    void retryStepOrFail(const QString &reason);
    // Reports the run's end as its state says: the job's work files go, and
    // the retries and the shown progress start again from nothing.
    void endRun();
    // Ends the run by its output: done when it was written and is there,
    // else failed with `failure`.
    void finishWithOutput(bool written, const QString &failure);
    // Makes ready what the next step needs with runFileWork, then calls
    // `start` to start it. A failure ends the run as failed with its reason;
    // a stop meanwhile ends it as stopped once the work is done (a stop
    // counts all file work as running).
    void prepareStep(const std::function<QString()> &work, const std::function<void()> &start);
    // Removes what lies in the work folders under the names of `stem`:
    // what a run finds there when it begins is not its own (an earlier
    // program with the same process id left it).
    static void removeFilesUnder(const QString &stem);
    // Starts the ticks of the shown progress for the step that starts now.
    void startProgressTicks();
    // The tools' first look at a finished step, which ends the progress
    // ticks: true when the finish is to be ignored, or when the item was
    // stopped (then reported as finished).
    bool finishIsStopOrIgnored();
    // Where a speech job's shown progress pauses while a stage runs: 3000
    // extracting audio, 6800 recognising, 9800 translating; -1 otherwise.
    static int speechStageProgressMark(int stage);

private slots:
    void processEnded(int exitCode, QProcess::ExitStatus exitStatus);
    void processError(QProcess::ProcessError error);

private:
    // The bit rate and the frame rate of a video encoder's arguments.
    void rateArguments(QStringList &arguments) const;
    void settleStepResult(bool clean);
    // Whether the running step's program is the media tool.
    bool stepRunsMediaTool() const;
    // Why the audio the media tool extracted to `wavPath` is not whole, by
    // what its log promised (else by the probed duration); "" when whole.
    QString extractedAudioProblem(const QString &wavPath) const;
    // A step whose program is missing or could not start ends as failed.
    void stepFailedToStart();
    // Removes the entries of the work folders ("temp" and "cache") that pass
    // the name filters and `removable`.
    static void removeFromWorkFolders(const QStringList &nameFilters,
                                      const std::function<bool(const QString &)> &removable);

    void collectStepOutput(const QString &text);

    QString m_stepResultPath;
    StepResult m_stepResultKind = StepResult::File;
    // The result path of a held file, while its partial file waits.
    QString m_heldResultPath;
    // The result that the last step (or the release of a held one) put in
    // its place: the one file at a result path that is the job's own.
    QString m_writtenResult;
    bool m_lastStepClean = false;
    // The beginning and the end of the running step's output, where its
    // programs say what went wrong.
    QString m_stepOutputHead;
    QString m_stepOutputTail;
    QString m_lastStepError;
    bool m_lastStepPermanent = false;
    mutable QStringList m_workFiles;
    // End reports that reportEndLater has yet to deliver.
    int m_endReportsPending = 0;
    QFuture<QString> m_fileWork;
    // From runFileWork until its `then` has been called.
    bool m_fileWorkPending = false;
    // Tells the work files of this item from those of the program's other items.
    const int m_itemNumber;
};
