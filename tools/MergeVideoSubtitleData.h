#pragma once

#include "tools/VoiceData.h"

#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// The merge tool's settings, shared by its page and every merge job of the
// process; each run starts from Burn-In with caption preset 0.
extern bool g_MergeSoftcodeMode;
extern int g_CaptionEffectIndex;
// Chosen at the first caption script of a run and kept for the rest of it.
extern QString g_CaptionFontFamily;

// One subtitle block read from an SRT or VTT file; times in milliseconds
// (a clock time could not hold the 24th hour and beyond).
struct SrtEntry
{
    QString text;
    qint64 start = 0;
    qint64 end = 0;
};

// One video of the merge tool: its job runs the media tool once and writes a
// copy of the video that carries the chosen subtitle file, either as a
// subtitle track (Softcode) or drawn into the picture with one of the nine
// caption presets (Burn-In).
class MergeVideoSubtitleData : public VoiceData
{
    Q_OBJECT

public:
    static constexpr int kCaptionPresetCount = 9;

    explicit MergeVideoSubtitleData(QObject *parent = nullptr);
    ~MergeVideoSubtitleData() override;

    void startConvert() override;

    // Writes the caption script of `srtPath` for this video's size as shown; false
    // (and no stale script left behind) when the subtitle file holds a block
    // that cannot be read or the script cannot be written; `error` says which.
    bool convertSrtToAss(const QString &srtPath, const QString &assPath, int effectIndex,
                         QString *error = nullptr);
    // Appends one heap entry per block of the file; the caller deletes them.
    // False when the file cannot be read or holds a block that cannot be
    // placed in time; `error` then names the file and the line.
    static bool readSrtFile(QList<SrtEntry *> &entries, const QString &path,
                            QString *error = nullptr);
    // Reads "h:mm:ss,zzz --> h:mm:ss,zzz" (or with dots); trims `line`.
    static bool parseSrtTime(QString &line, qint64 &start, qint64 &end);
    static void chooseFontFamily();
    // `family` when the font database lists it, else "".
    static QString hasFontFamily(const QString &family);
    // The size for the picture as shown, which is what the captions are drawn on.
    int captionFontSize() const;
    static int captionFontSize(int width, int height);
    // The picture's size as shown: a quarter turn swaps its sides.
    QSize shownSize() const;

    // The whole caption script for the given entries, frame size and preset.
    static QByteArray captionScript(const QList<SrtEntry *> &entries, int width, int height,
                                    int effectIndex, const QString &fontFamily);
    // The first free name for the merged copy of `videoPath` in `folder`:
    // "<base>.<suffix>", else "<base>-<n>.<suffix>". A name whose partial
    // file exists is taken too, since another job is writing it.
    static QString mergeOutputPath(const QString &videoPath, const QString &folder);
    // The subtitle codec that the container of `outputPath` can hold and
    // players read; "" when it can hold none.
    static QString softSubtitleCodec(const QString &outputPath);
    // What becomes of a source subtitle stream of `codec` in the container of
    // `outputPath`: "copy", the codec it is converted to (text subtitles), or
    // "" when the container cannot hold it (it is left out).
    static QString keptSubtitleCodec(const QString &codec, const QString &outputPath);
    // The media tool's arguments. Softcode reads `subtitleInput` (an absolute
    // path); Burn-In's filter names `assName`, a bare name in the working
    // folder, so that no path has to be quoted inside the filter text.
    QStringList mergeArguments(bool softcode, const QString &subtitleInput, const QString &assName,
                               const QString &outputFile);
    // The sound tracks the merged copy keeps, by their place among the
    // source's sound tracks: every one that carries sound.
    QVector<int> keptSoundTracks() const;
    // How far into the source the first data of its latest kept sound track
    // lies (microseconds); -1 when every kept track starts early.
    qint64 latestSoundStart() const;
    // The input options that have the media tool look past its default
    // (5 MB, 5 s) for streams whose first data lies at `bytes` and `time`
    // (microseconds): as far again as its default beyond that point.
    static QStringList lookArguments(qint64 bytes, qint64 time);
    // Whether `outputPath` names a WebM file, whose codecs are few.
    static bool isWebm(const QString &outputPath);
    // One stream of a run's first input that the media tool wrote, as its
    // report counts it: the output stream it went to, that stream's kind
    // ("video", "audio", "subtitle"...) and the packets it got.
    struct WrittenStream
    {
        int output = -1;
        QString kind;
        qint64 packets = 0;
    };
    // By the number the media tool gives each stream of the input.
    using WrittenStreams = QHash<int, WrittenStream>;
    // What a report of the media tool at the verbose level says of the
    // streams of its first input that its run wrote. Empty when it names
    // none, or leaves one of them uncounted (a report cut short).
    static WrittenStreams writtenStreams(const QString &report);
    // The same of the report file at `path`, which is removed once read;
    // empty, with the reason in `error`, when it says nothing of the kind.
    // Only the tool's own lines about streams are taken from it: the cues
    // that the subtitle filter prints there never leave the file.
    static WrittenStreams readReport(const QString &path, QString *error);

    // The media tool's arguments for reading the merged file (of `fileSize`
    // bytes) through: the run fails when the file lacks the video or one of
    // the `subtitleTracks` subtitle tracks the merge wrote into it, or has no
    // sound at all where `soundTracks` is -1 (a file not described took
    // whatever sound it had). Every sound track it lists is read through, to
    // be counted in the run's report (soundTracksHeld). The run reports
    // where the file's time stamps begin and how far past that its packets
    // reach. A sound track that starts `lateSound` microseconds in (-1: none
    // starts late) is looked for as far as that.
    static QStringList checkArguments(const QString &mergedFile, qint64 fileSize, qint64 lateSound,
                                      int soundTracks, int subtitleTracks);
    // How many sound tracks the merged file holds by the report of its check
    // (`read`): those that carry sound, or with `listed` every one it lists,
    // with sound or without; -1 when the report counts nothing.
    static int soundTracksHeld(const WrittenStreams &read, bool listed);
    enum class MergedFile { Whole, Unreadable, TrackMissing, CutShort };
    // What a merged file is, by the media tool's output of reading it through
    // (`checkOutput`; `readError` when the read failed): whole, or missing a
    // track, or ending more than `tolerance` before `expectedLength`
    // (microseconds from the start of its clock, as the merge's log counts;
    // not checked when 0 or less). The file must hold a sound track for each
    // of `soundTrackNames` (the number the user knows each one by, in the
    // order the file holds them) and holds `soundTracksHeld` of them (-1: not
    // counted); the first one past those is the one named missing. `problem`
    // gets the reason to show.
    static MergedFile judgeMergedFile(const QString &checkOutput, const QString &readError,
                                      qint64 expectedLength, qint64 tolerance, QString *problem,
                                      const QVector<int> &soundTrackNames = {},
                                      int soundTracksHeld = -1);
    // The sound tracks to look for in the merged file, by the number the user
    // knows them by (their place among the source's sound tracks, from 1), in
    // the order the file holds them: the kept tracks, less those the merge
    // wrote no sample of (a listed track without any, which some containers
    // leave out and others keep listed); a kept track the merge did not write
    // comes last. Without what the merge wrote (`written` empty) every kept
    // track is looked for.
    QVector<int> soundTracksToFind(const WrittenStreams &written) const;

    QString subtitlePath;
    QStringList subtitleNames;
    QStringList subtitlePaths;

public slots:
    void ffmpegProcess_Finished(int exitCode) override;

private:
    // Softcode's subtitle input in the cache folder: SRT files are written
    // afresh from the cues read, so the track holds what Burn-In would draw.
    // False with the reason when a block cannot be read or nothing written.
    bool writeSubtitleInput(const QString &copyPath, QString *error);
    void failWithoutStart(const QString &logReason, const QString &shownReason = QString());
    // Whether a readable subtitle file holds no cue with text.
    static bool holdsNoCues(const QString &path);
    // How many of the source's subtitle tracks the merge into `outputFile` keeps.
    int keptSubtitleCount(const QString &outputFile) const;

    // Whether the sound tracks are known one by one (the probe described the
    // file), rather than taken as a whole.
    bool describesSound() const;
    // How far the kept sound tracks that start late lie (the furthest bytes
    // and time of them); Data::Early when none does.
    MediaStream lateSoundReach() const;

    // The merged file, held under its partial name, is being read through.
    void checkMergedFile();
    void checkEnded();

    bool m_softcodeJob = false;
    bool m_checkingResult = false;
    // How long the merged file should last, by the merge's own log.
    qint64 m_expectedLength = -1;
    // The sound tracks the merged file is asked for, as the user knows them,
    // and whether the merge's report told which carried sound: else the file
    // is only asked to list as many.
    QVector<int> m_soundTrackNames;
    bool m_soundTracksHeard = false;
    // Where the merge and its check run, and the name of the media tool's
    // report of each run there (the row's own, so no other file has it).
    QString m_workFolder;
    QString m_reportName;
    QString reportPath() const;
};
