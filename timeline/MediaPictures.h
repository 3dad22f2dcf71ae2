#pragma once

#include "engine/VACoderINFO.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class QTimer;

namespace VESDKManager {
class CVideoItemInterface;
}

// The pictures of a clip that its import leaves in the project's "project"
// folder, named after the media's fingerprint F: the poster "F_thumb.png"
// (its first picture, 60 px high), the waveform "F_thumb_wav.png" (30
// columns a second of sound, 80 px high) and the strip folder "F_thumb", a
// bitmap every five seconds with the description "config" that tells the
// strip's reader the bitmaps are there. A picture that is missing or cannot
// be read is made again from the media when the clip is next shown; after a
// full disk kept it from being written, once there is room for it.
class MediaPictures
{
    Q_DECLARE_TR_FUNCTIONS(MediaPictures)

public:
    enum Picture { Poster = 1, Waveform = 2, Strip = 4 };

    // Seconds between two thumbnails of the strip.
    static constexpr int kSecondsPerThumb = 5;

    // How many thumbnails a media of `duration` microseconds gets.
    static int thumbCount(qint64 duration);
    // The strip's picture size for a video of `width` x `height`; false when
    // the video has no usable size.
    static bool thumbSize(int width, int height, int *thumbWidth, int *thumbHeight);

    // `base` is the strip folder, "<project>/project/F_thumb"; the decoder
    // writes the first picture and the sound samples into `workFolder`, a
    // folder of the program's own ("" when there is none; then
    // `workFolderFailure` says why, when it could not be made).
    MediaPictures(const QString &mediaFile, const QString &base, const QString &workFolder,
                  const QString &workFolderFailure = QString());

    QString posterPath() const { return m_base + QStringLiteral(".png"); }
    QString waveformPath() const { return m_base + QStringLiteral("_wav.png"); }
    QString stripFolder() const { return m_base; }

    // Probes the media into `info`: 0, or -1 when it cannot be read. The
    // poster is made from the media's first picture when it is missing or
    // cannot be read.
    int probe(MyUtilsDecoder::VACoderINFO *info);
    // The waveform, when it is missing or cannot be read. `progress` runs
    // 0..10000 while the sound is read.
    void makeWaveform(const MyUtilsDecoder::VACoderINFO &info,
                      std::atomic<int> *progress = nullptr);
    // The strip, made anew: its description is written only once every
    // bitmap it names is there, and a description of an earlier strip goes
    // first. `progress` runs 0..10000.
    void makeStrip(const MyUtilsDecoder::VACoderINFO &info, std::atomic<int> *progress = nullptr);

    // The pictures a clip described by `info` has (a poster with a picture
    // stream, a waveform with sound of a column or more, a strip for a video
    // file of a usable size) that are missing or cannot be read.
    int missing(const MyUtilsDecoder::VACoderINFO &info, bool isVideoFile) const;
    // Makes those again; answers the pictures it made.
    int makeMissing(const MyUtilsDecoder::VACoderINFO &info, bool isVideoFile);

    // The first file that could not be written (or folder made) and the
    // system's reason; empty while every one went through.
    QString failure() const { return m_failure; }
    // Whether a disk without room kept a file from being written.
    bool failedForRoom() const { return m_failedForRoom; }

    // What the user is told of a failure() of the pictures of `mediaFile`:
    // after one for room, that they are made once there is room.
    static QString failureMessage(const QString &mediaFile, const QString &failure, bool forRoom);

    enum class Turn { Now, Later, Never };
    // One making of a clip's pictures (named by their strip folder) at a
    // time: Later while another runs. A making that failed for room is tried
    // again only once a disk of `folders` has a good deal more room (bytes or
    // files) than it had when it failed (Later until then), and one that failed for
    // any other reason is not tried again before the next run of the
    // program (Never), nor is any once the program ends: the same try would
    // fail the same way.
    static Turn startAttempt(const QString &base, const QStringList &folders);
    // Ends a making of `pictures`, which `failed`; `started` when
    // startAttempt began it (the import makes the pictures whatever was
    // tried before, tells its failure itself, and only notes how it went).
    // Answers whether its failure() is to be told: the first one since the
    // clip's pictures were last made.
    static bool endAttempt(const MediaPictures &pictures, bool failed, const QStringList &folders,
                           bool started);
    // The program ends: the makings under way stop at the decoder's next
    // step (nothing half written stays, and no strip is described), and no
    // other starts. What they did not make is made at the next start.
    static void stopAll();

private:
    void makePoster(const QString &firstFrame);
    bool stripIsWhole() const;
    bool makeFolder(const QString &path);
    void noteFailure(const QString &failure);
    void noteWriteFailure(const std::string &path, const std::string &reason);

    QString m_media;
    QString m_base;
    QString m_work;
    QString m_workFailure;
    QString m_fingerprint;
    QString m_failure;
    bool m_failedForRoom = false;
};

// Makes again, off the interface thread, the pictures of a clip item that
// are missing or cannot be read, and says when some were made.
class MediaPicturesRepair : public QObject
{
    Q_OBJECT

public:
    explicit MediaPicturesRepair(QObject *parent = nullptr);
    ~MediaPicturesRepair() override;

    // Looks at the pictures of `media` under the strip folder `base` (once
    // for each), making those that are missing in the background. After a
    // making that failed for room it asks now and then to be called again,
    // and makes them once there is room. The first failure that says why is
    // told in a box.
    void look(VESDKManager::CVideoItemInterface *media, const QString &base);
    bool isBusy() const { return m_busy; }
    // Whether it waits for room (or for another making of the same
    // pictures) to look again.
    bool isWaiting() const;

    // A making of the pictures of the strip folder `base` ended, from any
    // thread and whoever started it: the repairs that wait for them have
    // their items show what it made, and look again.
    static void makingEnded(const QString &base);

signals:
    // Some pictures were made: the item shows them.
    void picturesMade();
    // The pictures could not be made: look() is wanted again, to see whether
    // there is room now.
    void lookAgain();

private:
    void waitFor(const QString &base);

    QString m_looked;
    QString m_waitingFor;
    bool m_busy = false;
    QTimer *m_retry = nullptr;
};
