#pragma once

#include <QString>

// Valid media of the shapes a media tool's output check must take as they
// are, made with the media tool itself (speech with flite). Each returns
// false, with a warning, when the media could not be made.
namespace MediaShapes {

// `text` spoken by flite's "slt" voice, as a WAV file.
bool speech(const QString &wavPath, const QString &text);
// A steady tone of `seconds` as a WAV file.
bool tone(const QString &wavPath, double seconds);
// Where the sound of a WAV file begins (its first moment above -40 dB), in
// milliseconds; -1 when it cannot be told.
qint64 soundStart(const QString &wavPath);
// A black picture with `sound` starting `delaySeconds` after it, as a muxer
// sets an audio delay; the container follows the suffix of `path` ("ts" and
// "mpg" are MPEG transport and program streams), with codecs it is made with.
bool lateSound(const QString &path, const QString &sound, double delaySeconds);
// An MPEG-TS recording whose sound (`sound`, then silence, 14 s in all)
// starts 10 s before its picture: the media tool's look at its start finds
// no picture size.
bool latePicture(const QString &path, const QString &sound);
// A black picture of `seconds` with two audio tracks: `firstSound`, then a
// tone of `secondSeconds`.
bool twoSoundTracks(const QString &path, double seconds, const QString &firstSound,
                    double secondSeconds);
// An MPEG-TS recording as broadcasts make them: a black picture, `sound`
// starting `delaySeconds` after it (4 s of picture after that), and a second
// language track (AC-3) that is listed but carries nothing.
bool emptySoundTrack(const QString &path, const QString &sound, double delaySeconds);
// An MPEG-TS recording of two programs, as a broadcast mux holds them: a
// picture shared by both; program A has an MP2 tone, program B `sound` (AAC)
// and an AC-3 track that is listed but carries nothing. Its tables come in
// the order that has the media tool list the tone (stream 3) before the
// others (streams 1 and 2).
bool programsListedApart(const QString &path, const QString &sound);
// A clip of 4 s with three sound tracks: a tone of 4 s, a track that is
// listed, with its parameters, but holds no sample, and a tone of 7 s. H.264
// and AAC, or for a WebM file VP9 and Opus.
bool emptyTrackBetweenSounds(const QString &path);
// An MPEG-TS recording of two programs of 8 s, each with a picture and a
// tone, listed in the order of their streams: the first picture (stream 0)
// 192x108 at 25 frames a second, the second (stream 2) 320x180 at 10.
bool twoPicturesInTwoPrograms(const QString &path);
// An MPEG-TS recording of 16 s at 8 Mbit/s: an MP2 tone from the start and
// `sound` (AC-3) 10 s in, well past the media tool's look at the file's start.
bool lateTrackBesideSound(const QString &path, const QString &sound);
// A Matroska clip with a subtitle track of a kind the media tool does not
// know (its codec identifier is "S_TEXT/USFX").
bool unknownSubtitleTrack(const QString &path);
// A black clip of `width` x `height`; `tag` ("rotate=90") is set on its
// picture's stream, as phones store a portrait picture on its side. An MP4
// turns the tag into a display matrix, Matroska keeps it as a bare tag
// ("ROTATE=90": the lower-case name is not written there).
bool blackClip(const QString &path, int width, int height, const QString &tag = QString());
// A picture-only MPEG-TS recording cut between two key frames: it starts
// with frames that cannot be decoded, its first whole one about 2 s in.
bool cutBetweenKeyFrames(const QString &path);
// A Matroska clip whose Opus sound track announces a header it does not
// have: the media tool cannot open its decoder.
bool damagedSoundTrack(const QString &path);

// How long each sound track of a media file that holds sound lasts, from
// its first packet to the end of its last, in seconds, in the file's order.
QList<double> soundLengths(const QString &path);
// The kinds of the streams of a media file as ffprobe lists them, in their
// order ("video,audio,subtitle").
QString streamKinds(const QString &path);
// The same with each stream's codec and a picture's size
// ("video:h264:160x120,audio:aac,subtitle:mov_text").
QString streams(const QString &path);

} // namespace MediaShapes
