/*
 * Helpers shared by the media tests: file and text utilities, a responder that answers file
 * dialogs, clip creation through TestSupport, an on-screen check of a video item's thumbnails and
 * waveform, and three small objects. HeldSubtitleFile is a named pipe that a writer thread fills
 * only after release(). WhenCovered runs a step once a 5 ms timer finds a loading cover with the
 * given text. MediaFixture registers its media object in the panel's services and empties both
 * rows before it goes.
 */
#include "MediaTestSupport.h"

#include "TestSupport.h"
#include "engine/CItemlistInterface.h"
#include "engine/CSubTitleItem.h"
#include "timeline/ShowVThumbsWidget.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackItem_Video.h"
#include "timeline/TrackLine.h"
#include "widgets/LoadingWidget.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTextDocumentFragment>

#include <algorithm>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MediaTest {

namespace {

bool isColourful(QRgb pixel)
{
    const QColor colour(pixel);
    // Saturation and value are both on QColor's 0–255 scale.
    return colour.saturation() > 80 && colour.value() > 80;
}

bool isWaveGreen(QRgb pixel)
{
    // Green must exceed red by more than 12 and blue by more than 8.
    return qGreen(pixel) > qRed(pixel) + 12 && qGreen(pixel) > qBlue(pixel) + 8;
}

} // namespace

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // Returns an empty array both for an unreadable file and for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString shownText(const QString &richText)
{
    return QTextDocumentFragment::fromHtml(richText).toPlainText().remove(QChar(0x200B));
}

MyQtCustom::ModalResponder::Answer chooseFile(const QString &path, QString *proposal)
{
    // The proposal pointer is stored as is, so it must still be valid when the dialog shows.
    return [path, proposal](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        // Anything else is turned down: the caller then misses its file.
        if (!dialog) {
            MyQtCustom::ModalResponder::reject()(modal);
            return;
        }
        if (proposal)
            *proposal = dialog->selectedFiles().value(0);
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    };
}

// Takes the vector by value, so sorting leaves the caller's copy alone. Empty input gives 0; an
// even count gives the upper middle value, for example 3 for {1, 2, 3, 4}.
double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

bool runToEnd(const QString &program, const QStringList &arguments)
{
    return TestSupport::runProgram(program, arguments, nullptr, -1) == 0;
}

bool makeClip(const QString &path)
{
    return TestSupport::makeMedia(path,
                                  {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=6",
                                   "-f", "lavfi", "-i", "sine=f=440:duration=6", "-c:v", "libx264",
                                   "-preset", "ultrafast", "-c:a", "aac", "-shortest"});
}

QString picturesMissingInView(TimeLineWidget *panel, TrackItem_Video *item)
{
    if (!item)
        return "no clip on the row";
    QWidget *viewport = panel->scrollArea->viewport();
    // The item's rectangle in viewport coordinates, cut to the part that is visible.
    const QRect itemInView =
        QRect(item->mapTo(viewport, QPoint(0, 0)), item->size()).intersected(viewport->rect());
    // Clear of the item's rounded border and the strip's ragged end.
    const QRect shown = itemInView.adjusted(8, 0, -8, 0);
    if (shown.width() < 100)
        return QString("only %1 px of the clip in view").arg(shown.width());
    const QImage picture = viewport->grab(viewport->rect()).toImage();
    // The strip at the top of the picture area, the waveform under it.
    const int areaY = item->thumbArea->mapTo(viewport, QPoint(0, 0)).y();
    // A thumbnail column is judged by a single pixel on the strip's middle row.
    const int stripRow =
        item->thumbStrip->mapTo(viewport, QPoint(0, 0)).y() + item->thumbStrip->height() / 2;
    // The waveform band runs from just under the strip down to the bottom of the picture area; the
    // strip's own y() is added to the area's top.
    const int waveTop = areaY + item->thumbStrip->y() + item->thumbStrip->height();
    const int waveBottom = areaY + item->thumbArea->height();
    int thumbnailColumns = 0;
    int waveColumns = 0;
    for (int x = shown.left(); x <= shown.right(); ++x) {
        thumbnailColumns += isColourful(picture.pixel(x, stripRow)) ? 1 : 0;
        // A column counts for the waveform when any pixel in the band is wave green.
        for (int y = waveTop; y < waveBottom; ++y) {
            if (isWaveGreen(picture.pixel(x, y))) {
                ++waveColumns;
                break;
            }
        }
    }
    const int columns = shown.width();
    QStringList missing;
    // Integer three quarters: for 300 columns, at least 225 are needed.
    if (thumbnailColumns < columns * 3 / 4)
        missing << QString("thumbnails in %1 of %2 columns").arg(thumbnailColumns).arg(columns);
    if (waveColumns < columns * 3 / 4)
        missing << QString("waveform in %1 of %2 columns").arg(waveColumns).arg(columns);
    return missing.join(", ");
}

HeldSubtitleFile::HeldSubtitleFile(const QString &path, const QByteArray &bytes)
    : m_path(path), m_bytes(bytes)
{
    // mkfifo fails when something already exists at the path, which leaves the object invalid.
    m_valid = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

HeldSubtitleFile::~HeldSubtitleFile()
{
    if (!m_valid)
        return;
    release();
    // Opening a read end lets a writer that found no reader go on; what it
    // writes is taken here, so that no full pipe holds it either.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
    char buffer[4096];
    // Reads until the writer thread reports it is done. The 100 ms poll lets the loop see the
    // flag, and a read error other than EAGAIN or EINTR ends the loop.
    while (fd >= 0 && !m_written) {
        pollfd ready = {fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) > 0 && ::read(fd, buffer, sizeof buffer) < 0 &&
            errno != EAGAIN && errno != EINTR)
            break;
    }
    // The writer has set m_written or is about to, so the join does not wait on a reader.
    m_writer.join();
    if (fd >= 0)
        ::close(fd);
    QFile::remove(m_path);
}

void HeldSubtitleFile::release()
{
    // Runs at most once: a joinable thread means release already ran.
    if (!m_valid || m_writer.joinable())
        return;
    m_writer = std::thread([this] {
        // A reader that stops early makes the write fail, not the test end.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        // Blocks until a reader has opened the pipe.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY);
        qint64 done = 0;
        // Keeps writing after short writes; any write that fails or writes nothing ends it.
        while (fd >= 0 && done < m_bytes.size()) {
            const ssize_t wrote =
                ::write(fd, m_bytes.constData() + done, size_t(m_bytes.size() - done));
            if (wrote <= 0)
                break;
            done += wrote;
        }
        if (fd >= 0)
            ::close(fd);
        // Set even after a failed open or write, so the destructor's read loop always ends.
        m_written = true;
    });
}

WhenCovered::WhenCovered(QWidget *window, const QString &text, std::function<void()> step)
{
    QPointer<QWidget> watched = window;
    // A QPointer lets the poll do nothing once the window is destroyed.
    QObject::connect(&m_poll, &QTimer::timeout, [this, watched, text, step] {
        if (!watched)
            return;
        // The cover declares no meta-object of its own: qobject_cast cannot tell it.
        const auto children =
            watched->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            auto *cover = dynamic_cast<MyQtCustom::LoadingWidget *>(child);
            if (!cover || cover->isHidden() || !cover->textLabel()->text().startsWith(text))
                continue;
            // The step may run event loops of its own, which must not run it again.
            m_poll.stop();
            m_ran = true;
            step();
            return;
        }
    });
    // Polls every 5 ms until a matching cover is found; the timer stops there.
    m_poll.start(5);
}

MediaFixture::MediaFixture(const QString &projectFolder)
{
    // Points the services at the fixture's own media object; the destructor clears the pointer.
    panel.services.media = &media;
    panel.services.folder = projectFolder;
}

MediaFixture::~MediaFixture()
{
    // Both rows are emptied before the fixture's members are destroyed.
    subtitleLine()->removeAllTrackItems();
    videoLine()->removeAllTrackItems();
    panel.services.media = nullptr;
}

QStringList MediaFixture::subtitleRow() const
{
    QStringList texts;
    for (VESDKManager::CItemBaseInterface *item : *subtitleLine()->SDKTracklist->getItemList()) {
        // Items that are not subtitles are shown with the text "?".
        auto *subtitle = dynamic_cast<VESDKManager::CSubTitleItem *>(item);
        texts << QStringLiteral("%1-%2:%3")
                     .arg(item->TimeLineStartPos)
                     .arg(item->TimeLineEndPos)
                     .arg(subtitle ? QString::fromStdString(subtitle->text) : "?");
    }
    return texts;
}

void MediaFixture::fillSubtitleRow(const QStringList &texts)
{
    qint64 start = 0;
    for (const QString &text : texts) {
        // Example: ["a", "b"] gives items from 0 to 900000 and from 1000000 to 1900000.
        TimelineTest::addSubtitle(subtitleLine(), text, start, start + 900000);
        start += 1000000;
    }
}

} // namespace MediaTest
