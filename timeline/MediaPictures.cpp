#include "timeline/MediaPictures.h"

#include "codec/MyEncoder.h"
#include "common/PictureFile.h"
#include "common/QCommonUtils.h"
#include "common/WholeFile.h"
#include "engine/CVideoItemInterface.h"
#include "engine/SDKUtils.h"
#include "skin/UiScale.h"
#include "timeline/WaveAudioImage.h"
#include "widgets/MyQMessageBox.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QVector>
#include <QtConcurrent>
#include <QtEndian>

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>

using MyQtCustom::QCommonUtils;

namespace {

const char kStripSuffix[] = "_thumb";
constexpr int kBitmapHeader = 54;
// The room that must come back before a making that failed is tried again:
// less would be taken by the first few bitmaps of a strip. A disk runs out
// of bytes or of files (its inodes), and either may come back.
constexpr qint64 kRoomForAnotherTry = 1024 * 1024;
constexpr qint64 kFilesForAnotherTry = 64;
// How often an item whose pictures could not be made looks at the room.
constexpr int kRetryMs = 3000;

// The decoder library reports progress through a plain int pointer. A
// lock-free atomic int is laid out as an int, so the library's stores land
// in the value the interface thread loads.
int *progressPointer(std::atomic<int> *value)
{
    static_assert(sizeof(std::atomic<int>) == sizeof(int) &&
                      alignof(std::atomic<int>) == alignof(int) &&
                      std::atomic<int>::is_always_lock_free,
                  "an atomic int must be laid out as an int");
    return reinterpret_cast<int *>(value);
}

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

// Whether `path` holds a whole bitmap: the size its header gives is the
// size the file has.
bool isWholeBitmap(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= kBitmapHeader)
        return false;
    const QByteArray head = file.read(6);
    return head.size() == 6 && head.startsWith("BM") &&
           qFromLittleEndian<quint32>(head.constData() + 2) == quint64(file.size());
}

// Whether the strip folder `folder` holds a bitmap for each of `count`
// thumbnails `secondsApart` seconds apart.
bool bitmapsAreWhole(const QString &folder, int count, int secondsApart)
{
    for (int i = 0; i < count; ++i) {
        if (!isWholeBitmap(folder + QLatin1Char('/') + QString::number(qint64(i) * secondsApart) +
                           QStringLiteral(".bmp")))
            return false;
    }
    return true;
}

// Whether the system's reason that ends `failure` is a disk without room.
bool isForRoom(const QString &failure)
{
    for (const int error : {ENOSPC, EDQUOT}) {
        if (failure.endsWith(QString::fromLocal8Bit(std::strerror(error))))
            return true;
    }
    return false;
}

struct Room
{
    qint64 bytes = 0;
    qint64 files = 0;
};

// The room left on each disk of `folders`, by the disk's device.
using Rooms = QHash<quint64, Room>;

Rooms roomOf(const QStringList &folders)
{
    Rooms rooms;
    for (const QString &folder : folders) {
        const QByteArray path = QFile::encodeName(folder);
        struct stat place = {};
        struct statvfs disk = {};
        if (folder.isEmpty() || ::stat(path.constData(), &place) != 0 ||
            ::statvfs(path.constData(), &disk) != 0)
            continue;
        rooms.insert(quint64(place.st_dev),
                     {qint64(disk.f_bavail) * qint64(disk.f_frsize), qint64(disk.f_favail)});
    }
    return rooms;
}

// Whether a disk has a good deal more room than it had when the making
// failed. Each disk is measured on its own, since another one's room comes
// and goes with others' work; a disk that was not among them then (the work
// folder has moved to it) is taken as room.
bool hasRoomForAnotherTry(const Rooms &now, const Rooms &whenFailed)
{
    for (auto disk = now.cbegin(); disk != now.cend(); ++disk) {
        const auto then = whenFailed.constFind(disk.key());
        if (then == whenFailed.cend() || disk->bytes >= then->bytes + kRoomForAnotherTry ||
            disk->files >= then->files + kFilesForAnotherTry)
            return true;
    }
    return false;
}

struct Attempt
{
    bool running = false;
    bool failed = false;
    bool forRoom = false;
    // The user heard of a failure since the pictures were last made.
    bool told = false;
    Rooms roomWhenFailed;
};

struct Attempts
{
    QMutex mutex;
    QHash<QString, Attempt> byBase;
    // The progress values of the makings under way, which a stop reaches.
    QList<std::atomic<int> *> working;
    bool stopping = false;
};

Attempts &attempts()
{
    static Attempts all;
    return all;
}

// A making under way, that stopAll() can end: its progress value is given to
// each step of the decoder.
class Working
{
public:
    Working()
    {
        Attempts &all = attempts();
        const QMutexLocker locked(&all.mutex);
        all.working << &m_progress;
        if (all.stopping)
            m_progress = MyUtilsDecoder::kProgressStop;
    }
    ~Working()
    {
        Attempts &all = attempts();
        const QMutexLocker locked(&all.mutex);
        all.working.removeOne(&m_progress);
    }
    Working(const Working &) = delete;
    Working &operator=(const Working &) = delete;

    std::atomic<int> *progress() { return &m_progress; }
    bool stopped() const { return m_progress == MyUtilsDecoder::kProgressStop; }

private:
    std::atomic<int> m_progress{0};
};

// The repairs of the items that stand, on the interface thread.
QList<MediaPicturesRepair *> &liveRepairs()
{
    static QList<MediaPicturesRepair *> repairs;
    return repairs;
}

struct RepairOutcome
{
    int made = 0;
    bool failed = false;
    bool forRoom = false;
    // The failure the user is to hear of; "" for none.
    QString news;
};

} // namespace

int MediaPictures::thumbCount(qint64 duration)
{
    const qint64 step = qint64(kSecondsPerThumb) * 1000000;
    if (duration <= 0)
        return 0;
    return int(duration / step + (duration % step ? 1 : 0));
}

bool MediaPictures::thumbSize(int width, int height, int *thumbWidth, int *thumbHeight)
{
    if (width < 1 || height < 1)
        return false;
    *thumbWidth = 5 * MyQtCustom::UiScale::scaled(30);
    *thumbHeight = int(qint64(height) * *thumbWidth / width);
    return *thumbHeight >= 1;
}

MediaPictures::MediaPictures(const QString &mediaFile, const QString &base,
                             const QString &workFolder, const QString &workFolderFailure)
    : m_media(mediaFile), m_base(base), m_work(workFolder), m_workFailure(workFolderFailure)
{
    m_fingerprint = QFileInfo(base).fileName();
    if (m_fingerprint.endsWith(QLatin1String(kStripSuffix)))
        m_fingerprint.chop(int(sizeof(kStripSuffix)) - 1);
}

void MediaPictures::noteFailure(const QString &failure)
{
    if (failure.isEmpty())
        return;
    qWarning("%s", failure.toUtf8().constData());
    if (m_failure.isEmpty())
        m_failure = failure;
    if (isForRoom(failure))
        m_failedForRoom = true;
}

void MediaPictures::noteWriteFailure(const std::string &path, const std::string &reason)
{
    if (!path.empty())
        noteFailure(
            WholeFile::failureText(QString::fromStdString(path), QString::fromStdString(reason)));
}

bool MediaPictures::makeFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return true;
    // The system's reason, before the look at the folder replaces it.
    const int error = errno;
    if (QFileInfo(path).isDir())
        return true;
    noteFailure(tr("The folder %1 could not be created: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    return false;
}

int MediaPictures::probe(MyUtilsDecoder::VACoderINFO *info)
{
    // A picture that is there but cannot be read (cut short by a full disk)
    // counts as missing: it goes, and is made again.
    const bool havePoster = PictureFile::isWhole(posterPath());
    if (!havePoster) {
        QFile::remove(posterPath());
        if (m_work.isEmpty())
            noteFailure(m_workFailure);
    }
    const QString firstFrame =
        m_work.isEmpty() ? QString() : m_work + QLatin1Char('/') + m_fingerprint + ".bmp";
    const bool wantFirstFrame = !firstFrame.isEmpty() && !havePoster;
    VESDKManager::SDKUtils::WriteFailure written;
    const int result = VESDKManager::SDKUtils::GetVideoInfo(
        utf8(m_media), info, wantFirstFrame ? utf8(firstFrame) : std::string(), &written);
    noteWriteFailure(written.path, written.reason);
    if (wantFirstFrame && QFile::exists(firstFrame))
        makePoster(firstFrame);
    return result;
}

void MediaPictures::makePoster(const QString &firstFrame)
{
    const QImage frame(firstFrame);
    if (!frame.isNull() && frame.height() > 0) {
        const QSize size(frame.width() * 60 / frame.height(), 60);
        QString error;
        if (!PictureFile::write(posterPath(),
                                frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                                &error))
            noteFailure(error);
    }
    QFile::remove(firstFrame);
}

void MediaPictures::makeWaveform(const MyUtilsDecoder::VACoderINFO &info,
                                 std::atomic<int> *progress)
{
    if (PictureFile::isWhole(waveformPath()))
        return;
    QFile::remove(waveformPath());
    if (m_work.isEmpty()) {
        noteFailure(m_workFailure);
        return;
    }
    const QString sampleFile = m_work + QLatin1Char('/') + m_fingerprint + ".wav";
    if (!QFile::exists(sampleFile)) {
        VESDKManager::SDKUtils::WriteFailure written;
        const int result = VESDKManager::SDKUtils::GetVideoWaveData(
            utf8(m_media), utf8(sampleFile), progressPointer(progress), &written);
        qDebug("result2= %d............", result);
        noteWriteFailure(written.path, written.reason);
    }
    if (!QFile::exists(sampleFile))
        return;
    // Thirty columns a second of media.
    const qint64 width = info.Duration * 30 / 1000000;
    WaveAudioImage image;
    QString error;
    if (width <= INT_MAX && image.loadWaveFile(sampleFile) &&
        !image.drawWaveImage(waveformPath(), int(width), 80, &error))
        noteFailure(error);
    QFile::remove(sampleFile);
}

void MediaPictures::makeStrip(const MyUtilsDecoder::VACoderINFO &info, std::atomic<int> *progress)
{
    int thumbWidth = 0;
    int thumbHeight = 0;
    // A video stream without a usable size (an audio-only file under a
    // video name) gets no strip.
    if (!thumbSize(info.Width, info.Height, &thumbWidth, &thumbHeight))
        return;
    // The description is what tells the strip's reader its bitmaps are
    // there: while they are made again, there is none.
    const QString description = m_base + QStringLiteral("/config");
    if (QFileInfo::exists(description) && !QFile::remove(description)) {
        qWarning("The description %s of an earlier strip cannot be removed",
                 description.toUtf8().constData());
        return;
    }
    if (!makeFolder(m_base))
        return;
    VESDKManager::SDKUtils::WriteFailure written;
    const bool made = VESDKManager::SDKUtils::GetVideoThumblist(
                          utf8(m_media), utf8(m_base), progressPointer(progress), kSecondsPerThumb,
                          thumbWidth, &written) == 0;
    noteWriteFailure(written.path, written.reason);
    const int count = thumbCount(info.Duration);
    if (!made || !bitmapsAreWhole(m_base, count, kSecondsPerThumb))
        return;
    QString error;
    const bool described = WholeFile::writeSettings(
        description,
        [count, thumbWidth, thumbHeight](QSettings &settings) {
            settings.setIniCodec("UTF-8");
            settings.setValue(QStringLiteral("secondspec"), kSecondsPerThumb);
            settings.setValue(QStringLiteral("count"), count);
            settings.setValue(QStringLiteral("imgwidth"), thumbWidth);
            settings.setValue(QStringLiteral("imgheight"), thumbHeight);
        },
        &error);
    if (!described)
        noteFailure(error);
}

bool MediaPictures::stripIsWhole() const
{
    const QString description = m_base + QStringLiteral("/config");
    if (!QFileInfo(description).isFile())
        return false;
    QSettings settings(description, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const int secondsApart = settings.value(QStringLiteral("secondspec"), 5).toInt();
    const int count = settings.value(QStringLiteral("count"), 0).toInt();
    return settings.status() == QSettings::NoError && secondsApart >= 1 &&
           bitmapsAreWhole(m_base, count, secondsApart);
}

int MediaPictures::missing(const MyUtilsDecoder::VACoderINFO &info, bool isVideoFile) const
{
    int pictures = 0;
    if (info.bVideoStream && !PictureFile::isWhole(posterPath()))
        pictures |= Poster;
    if (info.bAudioStream && info.Duration * 30 / 1000000 >= 1 &&
        !PictureFile::isWhole(waveformPath()))
        pictures |= Waveform;
    int thumbWidth = 0;
    int thumbHeight = 0;
    if (isVideoFile && info.bVideoStream &&
        thumbSize(info.Width, info.Height, &thumbWidth, &thumbHeight) && !stripIsWhole())
        pictures |= Strip;
    return pictures;
}

int MediaPictures::makeMissing(const MyUtilsDecoder::VACoderINFO &info, bool isVideoFile)
{
    const int wanted = missing(info, isVideoFile);
    // Pictures go only into a project folder that is still there, and only
    // of the media the fingerprint names: a file replaced since gets none.
    if (!wanted || !QFileInfo(QFileInfo(m_base).path()).isDir() ||
        QCommonUtils::CalculateFileMD5_Fast(m_media) != m_fingerprint)
        return 0;
    Working working;
    if ((wanted & Poster) && !working.stopped()) {
        MyUtilsDecoder::VACoderINFO probed;
        probe(&probed);
    }
    if (wanted & Waveform)
        makeWaveform(info, working.progress());
    if (wanted & Strip)
        makeStrip(info, working.progress());
    if (!m_work.isEmpty())
        QCommonUtils::Cleanfolderfiles(m_work, true, true);
    return wanted & ~missing(info, isVideoFile);
}

QString MediaPictures::failureMessage(const QString &mediaFile, const QString &failure,
                                      bool forRoom)
{
    const QString name = MyQMessageBox::escapeOutsideText(QFileInfo(mediaFile).fileName());
    const QString why = MyQMessageBox::escapeWrappingPaths(failure);
    return forRoom ? tr("The pictures of %1 could not be made. %2<br>They will be made when the "
                        "clip is shown again with room on the disk.")
                         .arg(name, why)
                   : tr("The pictures of %1 could not be made. %2").arg(name, why);
}

MediaPictures::Turn MediaPictures::startAttempt(const QString &base, const QStringList &folders)
{
    Attempts &all = attempts();
    const QMutexLocker locked(&all.mutex);
    Attempt &attempt = all.byBase[base];
    if (all.stopping || (attempt.failed && !attempt.forRoom))
        return Turn::Never;
    if (attempt.running ||
        (attempt.failed && !hasRoomForAnotherTry(roomOf(folders), attempt.roomWhenFailed)))
        return Turn::Later;
    attempt.running = true;
    return Turn::Now;
}

bool MediaPictures::endAttempt(const MediaPictures &pictures, bool failed,
                               const QStringList &folders, bool started)
{
    Attempts &all = attempts();
    bool news = false;
    {
        const QMutexLocker locked(&all.mutex);
        Attempt &attempt = all.byBase[pictures.stripFolder()];
        if (started)
            attempt.running = false;
        attempt.failed = failed;
        attempt.forRoom = failed && pictures.failedForRoom();
        attempt.roomWhenFailed = failed ? roomOf(folders) : Rooms();
        if (!failed)
            attempt.told = false;
        news = failed && !pictures.failure().isEmpty() && !attempt.told;
        if (news)
            attempt.told = true;
    }
    MediaPicturesRepair::makingEnded(pictures.stripFolder());
    return news;
}

void MediaPictures::stopAll()
{
    Attempts &all = attempts();
    const QMutexLocker locked(&all.mutex);
    all.stopping = true;
    for (std::atomic<int> *progress : qAsConst(all.working))
        progress->store(MyUtilsDecoder::kProgressStop);
}

MediaPicturesRepair::MediaPicturesRepair(QObject *parent) : QObject(parent)
{
    liveRepairs() << this;
    // The program does not wait for a film's pictures to end.
    static QPointer<QCoreApplication> hooked;
    if (QCoreApplication *application = QCoreApplication::instance()) {
        if (hooked != application) {
            hooked = application;
            connect(application, &QCoreApplication::aboutToQuit, application,
                    &MediaPictures::stopAll);
        }
    }
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, &MediaPicturesRepair::lookAgain);
}

MediaPicturesRepair::~MediaPicturesRepair()
{
    liveRepairs().removeOne(this);
}

void MediaPicturesRepair::makingEnded(const QString &base)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    // The repairs live on the interface thread, and hear of it there.
    QMetaObject::invokeMethod(
        application,
        [base] {
            QVector<QPointer<MediaPicturesRepair>> waiting;
            for (MediaPicturesRepair *repair : qAsConst(liveRepairs())) {
                if (repair->isWaiting() && repair->m_waitingFor == base)
                    waiting << repair;
            }
            // Their items were laid out while the pictures were being made,
            // or could not be: they show what is there now and look again.
            for (const QPointer<MediaPicturesRepair> &repair : qAsConst(waiting)) {
                if (!repair || !repair->isWaiting())
                    continue;
                repair->m_retry->stop();
                emit repair->picturesMade();
            }
        },
        Qt::QueuedConnection);
}

void MediaPicturesRepair::waitFor(const QString &base)
{
    m_waitingFor = base;
    m_retry->start();
}

void MediaPicturesRepair::look(VESDKManager::CVideoItemInterface *media, const QString &base)
{
    if (!media || base.isEmpty() || m_busy || !media->getMediaInfo())
        return;
    const QString mediaFile = QString::fromStdString(media->getFileName());
    const QString looked = mediaFile + QLatin1Char('\n') + base;
    const QString project = QFileInfo(base).path();
    // A project folder that is gone gets none of its pictures back, and a
    // media file that is gone gives none.
    if (looked == m_looked || !QFileInfo(project).isDir() || !QFileInfo(mediaFile).isFile())
        return;
    const MyUtilsDecoder::VACoderINFO info = *media->getMediaInfo();
    const QStringList folders{project, QCommonUtils::GetMainTempFolder(QString())};
    switch (MediaPictures::startAttempt(base, folders)) {
    case MediaPictures::Turn::Later:
        waitFor(base);
        return;
    case MediaPictures::Turn::Never:
        m_looked = looked;
        return;
    case MediaPictures::Turn::Now:
        break;
    }
    m_busy = true;
    auto *watcher = new QFutureWatcher<RepairOutcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, looked, mediaFile, base] {
        watcher->deleteLater();
        m_busy = false;
        const RepairOutcome outcome = watcher->result();
        // Only more room can mend a failure for room: it is looked at again
        // once there is more.
        if (outcome.failed && outcome.forRoom)
            waitFor(base);
        else
            m_looked = looked;
        if (outcome.made)
            emit picturesMade();
        if (!outcome.news.isEmpty()) {
            const QString text =
                MediaPictures::failureMessage(mediaFile, outcome.news, outcome.forRoom);
            // From the application's own loop: the item may go while the box
            // waits for the user.
            QTimer::singleShot(0, QCoreApplication::instance(), [text] {
                MyQMessageBox::information(QString(), text, MediaPictures::tr("OK"), QString(),
                                           QPixmap());
            });
        }
    });
    watcher->setFuture(QtConcurrent::run([mediaFile, base, info, folders] {
        const bool isVideoFile = QCommonUtils::CheckfileIsVideo(mediaFile);
        RepairOutcome outcome;
        const MediaPictures looking(mediaFile, base, QString());
        const int wanted = looking.missing(info, isVideoFile);
        if (!wanted) {
            MediaPictures::endAttempt(looking, false, folders, true);
            return outcome;
        }
        // A work folder of its own: an import of the same media may run.
        QString workFailure;
        const QString work =
            QCommonUtils::GetMainTempFolder(QCommonUtils::GetStringMD5(base), &workFailure);
        MediaPictures pictures(mediaFile, base, work, workFailure);
        outcome.made = pictures.makeMissing(info, isVideoFile);
        outcome.failed = outcome.made != wanted;
        outcome.forRoom = pictures.failedForRoom();
        if (outcome.failed && pictures.failure().isEmpty())
            qWarning("The pictures of %s could not be made again", mediaFile.toUtf8().constData());
        if (MediaPictures::endAttempt(pictures, outcome.failed, folders, true))
            outcome.news = pictures.failure();
        return outcome;
    }));
}

bool MediaPicturesRepair::isWaiting() const
{
    return m_retry->isActive();
}
