#pragma once

#include <QString>

namespace MyUtilsDecoder {
struct VACoderINFO;
}

// Media for the timeline's gallery and benchmarks, made at run time: a clip
// of the testsrc2 pattern with a sine tone and spoken words, and the files
// the media import keeps beside a project (poster, thumbnail strip with its
// "config", waveform picture).
namespace TimelineGalleryMedia {

// Writes `path`: `seconds` of testsrc2 at the given size and 25 fps, a quiet
// 440 Hz tone and, when `speech` is not empty, that text spoken by flite.
bool makeClip(const QString &path, int seconds, const QString &size, const QString &speech);

// Writes the poster (base + ".png"), the strip (base + "/<t>.bmp" every 5 s
// and base + "/config") and the waveform (base + "_wav.png") of the clip.
bool makeProjectPictures(const QString &clip, const QString &base, qint64 duration);

} // namespace TimelineGalleryMedia
