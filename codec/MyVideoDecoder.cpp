/*
 * Decodes one media file with FFmpeg into pictures and PCM stepped at a fixed output frame rate.
 * OpenFile picks one picture and one sound stream; Start opens their codecs and the resampler from
 * the current VDecoderParam and seeks to the start offset. NextFrame moves the frame index,
 * advanceVideoTo decodes up to that frame's time, and GetPicture and GetAudio convert the picture
 * and slice out the resampled sound that belongs to it. Both streams share one demuxer, so packets
 * for one stream queue up while the other is decoded. pictureAt, WriteThumbnails and WriteWaveData
 * run their own Start and Stop with temporary parameters and then restore the caller's.
 */
#include "codec/MyVideoDecoder.h"

#include "codec/MediaFileWriter.h"
#include "codec/MyEncoderLog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

using MyUtilsDecoder::VACoderINFO;
using MyUtilsDecoder::VDecoderParam;

namespace {

// A stream that nobody reads must not pile up the whole file in memory.
constexpr size_t kMaxQueuedPackets = 2000;
// Gaps or overlaps in the sound's time stamps smaller than this are taken
// as jitter and the samples simply follow each other.
constexpr int64_t kAudioJitterUs = 40000;

// Progress is read on another thread while the work goes on: each value is
// stored whole, as an atomic store. The caller may store kProgressStop there
// meanwhile, which no later value replaces: false then, the work ends.
bool reportProgress(int *progress, int value)
{
    // Without a progress pointer there is nothing to report and the work never stops early.
    if (!progress)
        return true;
    // The weak compare-exchange can fail even when the value matched, or because the caller stored
    // a new one; either way seen is reloaded and checked for kProgressStop again, so a stop
    // request is never overwritten.
    int seen = __atomic_load_n(progress, __ATOMIC_RELAXED);
    do {
        if (seen == MyUtilsDecoder::kProgressStop)
            return false;
    } while (!__atomic_compare_exchange_n(progress, &seen, value, true, __ATOMIC_RELAXED,
                                          __ATOMIC_RELAXED));
    return true;
}

int clockwiseRotation(const AVStream *stream)
{
    size_t size = 0;
    // The display matrix is nine 32-bit values; a shorter side-data block counts as no rotation.
    const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    const double counterClockwise =
        av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    if (std::isnan(counterClockwise))
        return 0;
    // av_display_rotation_get counts counter-clockwise, so the sign is turned, the angle is
    // rounded to a quarter turn and brought into 0..359. Example: 90 counter-clockwise gives
    // lround(-1) * 90 = -90, which becomes 270; -90 gives 90.
    int degrees = int(std::lround(-counterClockwise / 90.0)) * 90;
    degrees %= 360;
    if (degrees < 0)
        degrees += 360;
    return degrees;
}

bool isPictureStream(const AVStream *stream)
{
    // Attached pictures such as cover art are marked as video streams; they are excluded, as are
    // streams with no size.
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
           !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && stream->codecpar->width > 0 &&
           stream->codecpar->height > 0;
}

bool isSoundStream(const AVStream *stream)
{
    // A stream that reports no sample rate or no channels could not be set up for resampling.
    return stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
           stream->codecpar->sample_rate > 0 && stream->codecpar->ch_layout.nb_channels > 0;
}

// Translates the frame's colour space into a swscale coefficient set; spaces without a case use
// SWS_CS_DEFAULT.
int sws_colorspace(int colorspace)
{
    switch (colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        return SWS_CS_DEFAULT;
    }
}

} // namespace

MyVideoDecoder::MyVideoDecoder() = default;

MyVideoDecoder::~MyVideoDecoder()
{
    closeFile();
}

int MyVideoDecoder::OpenFile(const std::string &path)
{
    // Any earlier file and its playback state are released first, so one decoder can be reused for
    // another file.
    closeFile();
    if (path.empty()) {
        MyEncoderLog::error("decoder: no file name given");
        return -1;
    }
    m_path = path;
    int result = avformat_open_input(&m_format, path.c_str(), nullptr, nullptr);
    if (result < 0) {
        m_format = nullptr;
        MyEncoderLog::error("decoder: cannot open %s: %s", path.c_str(),
                            MyEncoderLog::errorText(result).c_str());
        return -1;
    }
    result = avformat_find_stream_info(m_format, nullptr);
    if (result < 0) {
        MyEncoderLog::error("decoder: cannot read the streams of %s: %s", path.c_str(),
                            MyEncoderLog::errorText(result).c_str());
        closeFile();
        return -1;
    }
    // First pass: the first usable picture stream and the first usable sound stream; the
    // best-stream lookups below may replace them.
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        AVStream *stream = m_format->streams[i];
        if (m_video.index < 0 && isPictureStream(stream)) {
            m_video.index = int(i);
            m_video.stream = stream;
        } else if (m_audio.index < 0 && isSoundStream(stream)) {
            m_audio.index = int(i);
            m_audio.stream = stream;
        }
    }
    // Prefer the streams that the container marks as default.
    const int bestVideo = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (bestVideo >= 0 && isPictureStream(m_format->streams[bestVideo])) {
        m_video.index = bestVideo;
        m_video.stream = m_format->streams[bestVideo];
    }
    const int bestAudio = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (bestAudio >= 0 && isSoundStream(m_format->streams[bestAudio])) {
        m_audio.index = bestAudio;
        m_audio.stream = m_format->streams[bestAudio];
    }
    if (m_video.index < 0 && m_audio.index < 0) {
        MyEncoderLog::error("decoder: %s has neither a picture nor a sound stream", path.c_str());
        closeFile();
        return -1;
    }

    // start_time and duration are in AV_TIME_BASE units (microseconds); every media position
    // elsewhere is counted from start_time.
    m_startTime = m_format->start_time != AV_NOPTS_VALUE ? m_format->start_time : 0;
    m_duration = m_format->duration > 0 ? m_format->duration : 0;
    if (m_duration == 0) {
        // With no container duration, the longest stream duration, rescaled to microseconds,
        // stands in. Zero remains when neither is known, and IsEOF then waits for the streams to
        // run dry.
        for (const StreamState *state : {&m_video, &m_audio}) {
            if (state->stream && state->stream->duration > 0)
                m_duration =
                    std::max(m_duration, av_rescale_q(state->stream->duration,
                                                      state->stream->time_base, AV_TIME_BASE_Q));
        }
    }
    // Rotation is measured once per file; SetAutoRotate only decides whether pictures are turned
    // by it.
    m_rotation = m_video.stream ? clockwiseRotation(m_video.stream) : 0;
    return 0;
}

void MyVideoDecoder::closeFile()
{
    Stop();
    // Both states are reset after Stop because their stream pointers belong to the format context
    // closed next.
    m_video = StreamState();
    m_audio = StreamState();
    if (m_format)
        avformat_close_input(&m_format);
    m_format = nullptr;
    m_duration = 0;
    m_startTime = 0;
    m_rotation = 0;
}

int MyVideoDecoder::displayWidth() const
{
    if (!m_video.stream)
        return 0;
    // A quarter turn swaps the sizes: a 1920x1080 stream with a 90-degree display matrix reports
    // 1080x1920, whether or not SetAutoRotate turns the pictures.
    const bool turned = m_rotation == 90 || m_rotation == 270;
    return turned ? m_video.stream->codecpar->height : m_video.stream->codecpar->width;
}

int MyVideoDecoder::displayHeight() const
{
    if (!m_video.stream)
        return 0;
    const bool turned = m_rotation == 90 || m_rotation == 270;
    return turned ? m_video.stream->codecpar->width : m_video.stream->codecpar->height;
}

VACoderINFO *MyVideoDecoder::GetMediaInfo(const std::string &firstFramePath, int streamIndex)
{
    (void)streamIndex;
    if (!m_format) {
        MyEncoderLog::error("decoder: media information asked of a decoder with no file open");
        return nullptr;
    }
    auto *info = new VACoderINFO();
    info->Duration = m_duration;
    // Seekable tells only whether the I/O layer can seek by byte position.
    info->Seekable = (m_format->pb && (m_format->pb->seekable & AVIO_SEEKABLE_NORMAL)) ? 1 : 0;
    if (m_video.stream) {
        const AVCodecParameters *par = m_video.stream->codecpar;
        info->bVideoStream = 1;
        info->VideoFormat = int32_t(par->codec_id);
        info->VideoBitRate = par->bit_rate;
        info->Width = displayWidth();
        info->Height = displayHeight();
        // avg_frame_rate is preferred; r_frame_rate fills in when the average is unknown, and the
        // rate is left unset when both are.
        AVRational rate = m_video.stream->avg_frame_rate;
        if (rate.num <= 0 || rate.den <= 0)
            rate = m_video.stream->r_frame_rate;
        if (rate.num > 0 && rate.den > 0) {
            // Reduced to lowest terms, so 60000/2002 becomes 30000/1001.
            av_reduce(&rate.num, &rate.den, rate.num, rate.den, INT32_MAX);
            info->FrameRateNum = rate.num;
            info->FrameRateDen = rate.den;
        }
        info->VideoCodecName = avcodec_get_name(par->codec_id);
        if (m_rotation != 0)
            info->Rotation = std::to_string(m_rotation);
    }
    if (m_audio.stream) {
        const AVCodecParameters *par = m_audio.stream->codecpar;
        info->bAudioStream = 1;
        info->AudioFormat = int32_t(par->codec_id);
        info->AudioBitRate = par->bit_rate;
        info->SampleRate = par->sample_rate;
        info->nChannel = par->ch_layout.nb_channels;
        // Bit depth falls back from the raw sample depth, to the decoded sample format's size, to
        // the coded depth: 16-bit PCM gives 16 from the first, and a codec decoding to 32-bit
        // float planes gives 32 from the second.
        int bits = par->bits_per_raw_sample;
        if (bits <= 0)
            bits = av_get_bytes_per_sample(AVSampleFormat(par->format)) * 8;
        if (bits <= 0)
            bits = par->bits_per_coded_sample;
        info->BitsPerSample = bits;
        info->AudioCodecName = avcodec_get_name(par->codec_id);
    }
    // Streams without their own figure share what the container measured.
    if (m_format->bit_rate > 0) {
        // Example: a container at 5,000,000 b/s with sound at 128,000 b/s gives the picture stream
        // 4,872,000 b/s.
        if (info->bVideoStream && info->VideoBitRate <= 0)
            info->VideoBitRate = std::max<int64_t>(0, m_format->bit_rate - info->AudioBitRate);
        else if (!info->bVideoStream && info->bAudioStream && info->AudioBitRate <= 0)
            info->AudioBitRate = m_format->bit_rate;
    }

    if (!firstFramePath.empty() && m_video.stream) {
        std::vector<uint8_t> pixels;
        std::string reason;
        // The first picture is taken at the displayed size. If none can be decoded, no file is
        // written and no write failure is recorded, but the record is still returned.
        if (pictureAt(0, info->Width, info->Height, pixels) &&
            !MediaFileWriter::writeBmp(firstFramePath, pixels.data(), info->Width, info->Height,
                                       &reason))
            writeFailed("the first picture", firstFramePath, reason);
    }
    return info;
}

bool MyVideoDecoder::pictureAt(int64_t position, int width, int height,
                               std::vector<uint8_t> &pixels)
{
    if (width < 1 || height < 1)
        return false;
    // Refused while playing because the Start below first calls Stop, which would end the caller's
    // playback.
    if (refusedWhilePlaying("a picture"))
        return false;
    // A fresh VDecoderParam keeps the default frame rate and bit depth, so Start's checks pass;
    // only sound is switched off and the size and position set. The caller's parameters come back
    // after Stop.
    const VDecoderParam saved = m_param;
    VDecoderParam param;
    param.AudioDisable = 1;
    param.StartOffset = position;
    param.Width = width;
    param.Height = height;
    m_param = param;
    bool ok = Start() == 0;
    if (ok) {
        pixels.assign(size_t(width) * size_t(height) * 4, 0);
        ok = GetPicture(pixels.data(), int(pixels.size()));
        if (!ok)
            MyEncoderLog::error("decoder: %s has no picture at %lld us", m_path.c_str(),
                                static_cast<long long>(position));
    }
    Stop();
    m_param = saved;
    return ok;
}

bool MyVideoDecoder::WriteThumbnails(const std::string &folder, int *progress, int seconds,
                                     int width)
{
    if (!reportProgress(progress, 0) || refusedWhilePlaying("thumbnails"))
        return false;
    if (!m_format || !m_video.stream) {
        MyEncoderLog::error("decoder: thumbnails need an open file with a picture stream (%s)",
                            m_path.c_str());
        return false;
    }
    if (folder.empty() || seconds < 1 || width < 1) {
        MyEncoderLog::error("decoder: thumbnails need a folder, a step of at least one second "
                            "and a width of at least one pixel");
        return false;
    }
    const int sourceWidth = displayWidth();
    const int sourceHeight = displayHeight();
    // Height keeps the display aspect and is never below 1: width 160 from a 1920x1080 source
    // gives 160 * 1080 / 1920 = 90.
    const int height = std::max(1, int(int64_t(sourceHeight) * width / sourceWidth));
    const int64_t step = int64_t(seconds) * 1000000;
    // One thumbnail for each step begun, at least one: 125 s in steps of 10 s gives 13, at 0, 10,
    // ..., 120 s.
    const int64_t count = std::max<int64_t>(1, (m_duration + step - 1) / step);

    const VDecoderParam saved = m_param;
    VDecoderParam param;
    param.AudioDisable = 1;
    param.Width = width;
    param.Height = height;
    m_param = param;
    bool ok = Start() == 0;
    // What an earlier strip killed part way left goes once, before the first.
    MediaFileWriter::clearLeftovers(folder + "/");
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (int64_t i = 0; ok && i < count; ++i) {
        const int64_t time = i * step;
        // One pass through the file: the decoder reads on from the picture it
        // has and seeks only past a key frame, so no picture is decoded twice
        // and each thumbnail is still the picture shown at its time.
        if (i > 0)
            ok = seekSkipsDecoding(time) ? Seek(time) == 0 : (advanceVideoTo(time), true);
        ok = ok && GetPicture(pixels.data(), int(pixels.size()));
        if (!ok)
            MyEncoderLog::error("decoder: %s has no picture at %lld s", m_path.c_str(),
                                static_cast<long long>(time / 1000000));
        // Named by whole seconds, so a 10-second step writes 0.bmp, 10.bmp, 20.bmp and so on.
        const std::string name = folder + "/" + std::to_string(time / 1000000) + ".bmp";
        std::string reason;
        // clearFolder is false because the folder was cleared once above.
        if (ok && !MediaFileWriter::writeBmp(name, pixels.data(), width, height, &reason, false)) {
            writeFailed("the thumbnail", name, reason);
            ok = false;
        }
        // reportProgress runs before the && so the count still advances and a stop request is
        // still seen after a failure; the failure still ends the loop.
        ok = reportProgress(progress, int((i + 1) * 10000 / count)) && ok;
    }
    Stop();
    m_param = saved;
    return ok;
}

bool MyVideoDecoder::seekSkipsDecoding(int64_t position) const
{
    // With no current picture, or one already past the target, reading forward cannot reach the
    // target, so a seek is needed.
    if (!m_video.stream || !m_current || !m_current->buf[0])
        return true;
    const int64_t shown = mediaTime(m_current, m_video);
    if (shown == AV_NOPTS_VALUE || shown > position)
        return true;
    // The last key frame at or before the position, from the file's index;
    // without one the picture is reached by reading on.
    AVStream *stream = m_video.stream;
    const int64_t target = av_rescale_q(position + m_startTime, AV_TIME_BASE_Q, stream->time_base);
    const int entry = av_index_search_timestamp(stream, target, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry *key = entry >= 0 ? avformat_index_get_entry(stream, entry) : nullptr;
    if (!key)
        return false;
    const int64_t keyTime =
        av_rescale_q(key->timestamp, stream->time_base, AV_TIME_BASE_Q) - m_startTime;
    // Example: with the picture shown at 10 s and a target of 20 s, a key frame at 15 s means a
    // seek skips the decoding of 10 to 15 s; a key frame at 8 s means reading on decodes less.
    return keyTime > shown;
}

bool MyVideoDecoder::WriteWaveData(const std::string &path, int *progress)
{
    if (!reportProgress(progress, 0) || refusedWhilePlaying("wave data"))
        return false;
    if (!m_format || !m_audio.stream || path.empty()) {
        MyEncoderLog::error("decoder: wave data needs an open file with a sound stream and an "
                            "output name (%s)",
                            m_path.c_str());
        return false;
    }
    // A waveform needs little detail: one channel at 8000 samples a second.
    constexpr int kRate = 8000;
    // 800 samples, a tenth of a second per GetAudio call; 16-bit mono makes each chunk count * 2
    // bytes.
    constexpr int kChunk = kRate / 10;
    const VDecoderParam saved = m_param;
    VDecoderParam param;
    param.VideoDisable = 1;
    param.SampleRate = kRate;
    param.Channels = 1;
    m_param = param;
    bool ok = Start() == 0;
    // Sample count from the duration: 60 s gives 480,000 samples in 600 chunks. A zero duration
    // leaves the loop unrun and writes a WAV with no samples.
    const int64_t total = m_duration * kRate / 1000000;
    std::vector<int16_t> samples;
    if (ok) {
        samples.resize(size_t(std::max<int64_t>(total, 0)));
        // NextFrame is never called, so after the first chunk each GetAudio continues where the
        // last one ended; stretches without sound come back as silence.
        for (int64_t done = 0; ok && done < total; done += kChunk) {
            const int count = int(std::min<int64_t>(kChunk, total - done));
            GetAudio(reinterpret_cast<uint8_t *>(samples.data() + done), count * 2);
            // Held below 10000 until the file is written, so 10000 means the WAV exists.
            ok = reportProgress(progress,
                                int(std::min<int64_t>(9999, (done + count) * 10000 / total)));
        }
    }
    Stop();
    m_param = saved;
    std::string reason;
    if (ok && !MediaFileWriter::writeWav(path, samples, 1, kRate, &reason)) {
        writeFailed("the wave data", path, reason);
        ok = false;
    }
    if (ok)
        reportProgress(progress, 10000);
    return ok;
}

void MyVideoDecoder::writeFailed(const char *what, const std::string &path,
                                 const std::string &reason)
{
    // Kept across later successful writes and across closeFile, so GetWriteFailure reports the
    // most recent failure for the decoder's whole life.
    m_failedWritePath = path;
    m_failedWriteReason = reason;
    MyEncoderLog::error("decoder: cannot write %s to %s: %s", what, path.c_str(), reason.c_str());
}

bool MyVideoDecoder::GetWriteFailure(std::string *path, std::string *reason)
{
    if (m_failedWritePath.empty())
        return false;
    if (path)
        *path = m_failedWritePath;
    if (reason)
        *reason = m_failedWriteReason;
    return true;
}

void MyVideoDecoder::SetParam(const VDecoderParam *param)
{
    // A null pointer leaves the parameters unchanged.
    if (param)
        m_param = *param;
}

void MyVideoDecoder::SetThreadCount(int count)
{
    // Negative counts become 0, the codec's own choice; openCodec reads this, so it applies to
    // codecs opened at the next Start.
    m_threadCount = std::max(0, count);
}

void MyVideoDecoder::SetAutoRotate(int enable)
{
    m_autoRotate = enable != 0;
}

void MyVideoDecoder::SetPreviewMode(bool preview)
{
    // Read at each picture conversion, so it applies from the next picture scaled.
    m_preview = preview;
}

bool MyVideoDecoder::openCodec(StreamState &state)
{
    const AVCodecID id = state.stream->codecpar->codec_id;
    const AVCodec *codec = avcodec_find_decoder(id);
    if (!codec) {
        MyEncoderLog::warning("decoder: no decoder for %s in %s", avcodec_get_name(id),
                              m_path.c_str());
        return false;
    }
    // On a failure below, the context stays in state.codec; closeCodecs frees it at the next Stop.
    state.codec = avcodec_alloc_context3(codec);
    if (!state.codec || avcodec_parameters_to_context(state.codec, state.stream->codecpar) < 0) {
        MyEncoderLog::warning("decoder: cannot set up the %s decoder", avcodec_get_name(id));
        return false;
    }
    // Gives decoded frames stamps in the stream's time base, which mediaTime rescales to
    // microseconds.
    state.codec->pkt_timebase = state.stream->time_base;
    state.codec->thread_count = m_threadCount;
    const int result = avcodec_open2(state.codec, codec, nullptr);
    if (result < 0) {
        MyEncoderLog::warning("decoder: cannot open the %s decoder for %s: %s",
                              avcodec_get_name(id), m_path.c_str(),
                              MyEncoderLog::errorText(result).c_str());
        return false;
    }
    return true;
}

int MyVideoDecoder::Start()
{
    // Stop first, so every Start begins with freshly opened codecs and empty buffers.
    Stop();
    if (!m_format) {
        MyEncoderLog::error("decoder: start without an open file");
        return -1;
    }
    if (m_param.FrameRateNum <= 0 || m_param.FrameRateDen <= 0) {
        MyEncoderLog::error("decoder: frame rate %d/%d cannot be stepped", m_param.FrameRateNum,
                            m_param.FrameRateDen);
        return -1;
    }
    // Only signed 16- and 32-bit output is produced; the check comes before anything is opened.
    if (m_param.BitsPerSample != 16 && m_param.BitsPerSample != 32) {
        MyEncoderLog::error("decoder: %d-bit sound is not delivered (16 or 32)",
                            m_param.BitsPerSample);
        return -1;
    }
    m_video.wanted = m_video.stream && !m_param.VideoDisable;
    m_audio.wanted =
        m_audio.stream && !m_param.AudioDisable && m_param.SampleRate > 0 && m_param.Channels > 0;
    if (m_video.wanted && !openCodec(m_video))
        m_video.wanted = false;
    if (m_audio.wanted && !openCodec(m_audio))
        m_audio.wanted = false;
    if (m_audio.wanted) {
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, m_param.Channels);
        const AVSampleFormat outFormat =
            m_param.BitsPerSample == 32 ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
        // Zeroed: the copy below first frees what the target holds.
        AVChannelLayout inLayout = {};
        // An invalid input layout, or one of unspecified order, is replaced by the default layout
        // for its channel count so the resampler can mix it.
        if (av_channel_layout_check(&m_audio.codec->ch_layout) &&
            m_audio.codec->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_copy(&inLayout, &m_audio.codec->ch_layout);
        else
            av_channel_layout_default(&inLayout, m_audio.codec->ch_layout.nb_channels);
        const int result =
            swr_alloc_set_opts2(&m_swr, &outLayout, outFormat, m_param.SampleRate, &inLayout,
                                m_audio.codec->sample_fmt, m_audio.codec->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (result < 0 || swr_init(m_swr) < 0) {
            MyEncoderLog::warning("decoder: cannot convert the sound of %s; it stays silent",
                                  m_path.c_str());
            m_audio.wanted = false;
        }
        // Bytes per output sample frame: 2 channels at 16 bits give 4. Set even when the resampler
        // failed.
        m_sampleBytes = m_param.Channels * (m_param.BitsPerSample / 8);
        m_audioFrame = av_frame_alloc();
    }
    m_current = av_frame_alloc();
    m_next = av_frame_alloc();
    m_started = true;
    // A failed seek is fatal only for a non-zero start offset; at offset 0 decoding goes on from
    // the demuxer's current position.
    if (Seek(m_param.StartOffset) != 0 && m_param.StartOffset != 0) {
        MyEncoderLog::error("decoder: cannot start %s at %lld us", m_path.c_str(),
                            static_cast<long long>(m_param.StartOffset));
        Stop();
        return -1;
    }
    return 0;
}

bool MyVideoDecoder::refusedWhilePlaying(const char *what) const
{
    if (!m_started)
        return false;
    // Started for playback: taking it over would move its position and picture.
    MyEncoderLog::error("decoder: %s of %s refused while the decoder plays", what, m_path.c_str());
    return true;
}

void MyVideoDecoder::clearPackets(StreamState &state)
{
    // av_packet_free clears only the loop's copy of each pointer; the deque is emptied right
    // after.
    for (AVPacket *packet : state.packets)
        av_packet_free(&packet);
    state.packets.clear();
}

void MyVideoDecoder::closeCodecs()
{
    for (StreamState *state : {&m_video, &m_audio}) {
        clearPackets(*state);
        // avcodec_free_context accepts a null context and leaves the pointer null.
        avcodec_free_context(&state->codec);
        state->wanted = false;
        state->flushed = false;
        state->ended = false;
    }
}

// Frees everything Start made and can be called on a stopped or never-started decoder, since each
// free accepts null. Buffers are shrunk as well as cleared, so an idle decoder holds no picture
// memory.
void MyVideoDecoder::Stop()
{
    closeCodecs();
    av_frame_free(&m_current);
    av_frame_free(&m_next);
    av_frame_free(&m_audioFrame);
    swr_free(&m_swr);
    sws_freeContext(m_sws);
    // sws_freeContext does not clear the pointer itself.
    m_sws = nullptr;
    m_picture.clear();
    m_picture.shrink_to_fit();
    m_unrotated.clear();
    m_unrotated.shrink_to_fit();
    m_audioBuffer.clear();
    m_audioBuffer.shrink_to_fit();
    m_pictureValid = false;
    m_started = false;
    m_demuxEnded = false;
    m_frameIndex = 0;
    m_basePosition = 0;
}

// Clears everything that depends on the read position: packet queues, codec buffers, frames,
// resampler and sound buffer, and sets the frame count's base at position.
void MyVideoDecoder::resetPlayState(int64_t position)
{
    for (StreamState *state : {&m_video, &m_audio}) {
        clearPackets(*state);
        if (state->codec)
            avcodec_flush_buffers(state->codec);
        state->flushed = false;
        // Streams that are not decoded count as ended, which IsEOF relies on.
        state->ended = !state->wanted;
    }
    m_demuxEnded = false;
    if (m_current)
        av_frame_unref(m_current);
    if (m_next)
        av_frame_unref(m_next);
    m_pictureValid = false;
    if (m_swr) {
        // Closing and initialising the resampler again drops samples it held from before the seek.
        swr_close(m_swr);
        swr_init(m_swr);
    }
    m_audioBuffer.clear();
    m_audioAnchored = false;
    m_audioFlushed = false;
    m_audioResync = true;
    m_basePosition = position;
    m_frameIndex = 0;
    // Sample position of the new start: 2.5 s at 48,000 Hz is 120,000.
    m_audioStart = m_param.SampleRate > 0 ? position * m_param.SampleRate / 1000000 : 0;
    m_audioNext = m_audioStart;
}

int MyVideoDecoder::Seek(int64_t position)
{
    if (!m_started)
        return -1;
    if (position < 0)
        position = 0;
    // With sound, start reading a little early: in some files the sound of a
    // moment is stored before the picture that the demuxer seeks to. Pictures
    // alone seek exactly, so a key frame at the position is not passed by.
    const int64_t lead = m_audio.wanted ? 100000 : 0;
    // Stream index -1 makes target an AV_TIME_BASE value; max_ts = target lands the seek at or
    // before it, so a 5 s position with sound seeks to at most 4.9 s past start_time.
    const int64_t target = std::max<int64_t>(0, position - lead) + m_startTime;
    int result = avformat_seek_file(m_format, -1, INT64_MIN, target, target, 0);
    if (result < 0)
        result = av_seek_frame(m_format, -1, target, AVSEEK_FLAG_BACKWARD);
    // Runs whether or not the seek succeeded, so no queued packet or decoded frame from before
    // survives.
    resetPlayState(position);
    if (result < 0) {
        // A file that cannot seek is read again from its start.
        if (!m_format->pb || avio_seek(m_format->pb, 0, SEEK_SET) < 0) {
            MyEncoderLog::error("decoder: %s cannot seek to %lld us: %s", m_path.c_str(),
                                static_cast<long long>(position),
                                MyEncoderLog::errorText(result).c_str());
            return -1;
        }
        avformat_flush(m_format);
    }
    // Decodes forward from wherever the demuxer landed to the picture shown at position.
    advanceVideoTo(position);
    return 0;
}

int64_t MyVideoDecoder::frameTime(int64_t index) const
{
    // Computed from the index and not summed frame by frame, so no rounding adds up: at
    // 30000/1001, frame 30 is 30 * 1001 * 1000000 / 30000 = 1,001,000 us after the base.
    return m_basePosition +
           index * int64_t(m_param.FrameRateDen) * 1000000 / int64_t(m_param.FrameRateNum);
}

int MyVideoDecoder::NextFrame()
{
    if (!m_started)
        return -1;
    ++m_frameIndex;
    // The next GetAudio starts at this frame's exact sample position, not where the last slice
    // ended.
    m_audioResync = true;
    advanceVideoTo(frameTime(m_frameIndex));
    return 0;
}

bool MyVideoDecoder::IsEOF()
{
    if (!m_started)
        return true;
    const int64_t now = frameTime(m_frameIndex);
    // With a known duration the end is purely a matter of time: a frame at or past it is the end.
    if (m_duration > 0)
        return now >= m_duration;
    // Without a known duration the end is where every stream ran dry.
    const bool videoDone = !m_video.wanted || (m_video.ended && !m_next->buf[0]);
    // Sound is done once codec and resampler are drained and the buffered samples end at or before
    // the next slice's start.
    const bool audioDone =
        !m_audio.wanted ||
        (m_audio.ended && m_audioFlushed &&
         m_audioStart + int64_t(m_audioBuffer.size() / size_t(m_sampleBytes)) <= m_audioNext);
    return videoDone && audioDone;
}

// Reads packets until one belongs to a wanted stream and queues it; false at the end of the file,
// and on every later call until the next reset.
bool MyVideoDecoder::readPacket()
{
    if (m_demuxEnded)
        return false;
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return false;
    while (true) {
        const int result = av_read_frame(m_format, packet);
        if (result < 0) {
            av_packet_free(&packet);
            // A read error is treated as the end of the file.
            m_demuxEnded = true;
            return false;
        }
        StreamState *state = nullptr;
        // Packets of unwanted streams are discarded; a packet of the other wanted stream is queued
        // for that stream.
        if (packet->stream_index == m_video.index && m_video.wanted)
            state = &m_video;
        else if (packet->stream_index == m_audio.index && m_audio.wanted)
            state = &m_audio;
        if (!state) {
            av_packet_unref(packet);
            continue;
        }
        // At 2000 queued packets the oldest is dropped, costing that stream data but bounding
        // memory while the other stream is read far ahead.
        if (state->packets.size() >= kMaxQueuedPackets) {
            av_packet_free(&state->packets.front());
            state->packets.pop_front();
        }
        state->packets.push_back(packet);
        return true;
    }
}

// Returns the next decoded frame, feeding queued packets and reading more as needed. When the file
// holds no more packets for the stream, a null packet starts draining; once drained, or on any
// other error, the stream is marked ended until the next reset.
bool MyVideoDecoder::decodeFrame(StreamState &state, AVFrame *frame)
{
    if (!state.codec || state.ended)
        return false;
    while (true) {
        const int result = avcodec_receive_frame(state.codec, frame);
        if (result >= 0)
            return true;
        if (result != AVERROR(EAGAIN)) {
            state.ended = true;
            return false;
        }
        if (state.flushed) {
            state.ended = true;
            return false;
        }
        while (state.packets.empty() && readPacket()) {
        }
        if (state.packets.empty()) {
            // Sent once per reset: flushed makes the next EAGAIN end the stream.
            avcodec_send_packet(state.codec, nullptr);
            state.flushed = true;
            continue;
        }
        AVPacket *packet = state.packets.front();
        state.packets.pop_front();
        const int sent = avcodec_send_packet(state.codec, packet);
        av_packet_free(&packet);
        if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
            continue; // a damaged packet costs its own picture, not the stream
    }
}

int64_t MyVideoDecoder::mediaTime(const AVFrame *frame, const StreamState &state) const
{
    // best_effort_timestamp copes with missing or out-of-order stamps; pts is the fallback, and a
    // frame with neither has no time.
    int64_t stamp = frame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE)
        stamp = frame->pts;
    if (stamp == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    return av_rescale_q(stamp, state.stream->time_base, AV_TIME_BASE_Q) - m_startTime;
}

// Keeps m_current as the last picture at or before time and m_next as the first one after it.
// Example: frames at 0, 40 and 80 ms with time 50 ms leave 40 ms current and 80 ms waiting. A
// frame without a time counts as reached, and when decoding ends the last picture stays current.
void MyVideoDecoder::advanceVideoTo(int64_t time)
{
    if (!m_video.wanted)
        return;
    if (!m_current->buf[0]) {
        if (!decodeFrame(m_video, m_current))
            return;
        // A new current picture invalidates the converted copy.
        m_pictureValid = false;
    }
    while (true) {
        if (!m_next->buf[0] && !decodeFrame(m_video, m_next))
            return;
        const int64_t nextTime = mediaTime(m_next, m_video);
        if (nextTime != AV_NOPTS_VALUE && nextTime > time)
            return;
        av_frame_unref(m_current);
        av_frame_move_ref(m_current, m_next);
        m_pictureValid = false;
    }
}

bool MyVideoDecoder::scalePicture(uint8_t *target, int targetWidth, int targetHeight)
{
    const int flags = m_preview ? SWS_FAST_BILINEAR : SWS_BICUBIC;
    SwsContext *context = sws_getCachedContext(
        m_sws, m_current->width, m_current->height, AVPixelFormat(m_current->format), targetWidth,
        targetHeight, AV_PIX_FMT_RGB32, flags, nullptr, nullptr, nullptr);
    // sws_getCachedContext frees the context it was given when it cannot reuse it, so on failure
    // m_sws is cleared, not freed again; the message is logged at most once per decoder.
    if (!context) {
        if (!m_pictureFailureLogged)
            MyEncoderLog::error("decoder: no converter from %s at %dx%d to %dx%d pictures",
                                av_get_pix_fmt_name(AVPixelFormat(m_current->format)),
                                m_current->width, m_current->height, targetWidth, targetHeight);
        m_pictureFailureLogged = true;
        m_sws = nullptr;
        return false;
    }
    // The colour matrix is set up again only when the conversion or the frames'
    // colour description changes, not for every picture (a context made anew
    // may sit at the address of the one it replaced, so the sizes are compared).
    const std::array<int, 8> setup = {m_current->width,
                                      m_current->height,
                                      m_current->format,
                                      targetWidth,
                                      targetHeight,
                                      flags,
                                      sws_colorspace(m_current->colorspace),
                                      m_current->color_range == AVCOL_RANGE_JPEG ? 1 : 0};
    if (context != m_sws || setup != m_swsSetup) {
        // Source coefficients and range follow the frame and the output uses the default set;
        // brightness 0, contrast and saturation 1 << 16 (1.0 in 16.16 fixed point) leave colours
        // unchanged.
        sws_setColorspaceDetails(context, sws_getCoefficients(setup[6]), setup[7],
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        m_swsSetup = setup;
    }
    m_sws = context;
    // The converter writes whole blocks of 16 pixels: a row of another width
    // runs past its end, and the last one past the picture. Such pictures go
    // through rows of a whole number of blocks first.
    const int rowBytes = targetWidth * 4;
    constexpr int kBlockBytes = 16 * 4;
    if (rowBytes % kBlockBytes == 0) {
        uint8_t *planes[4] = {target, nullptr, nullptr, nullptr};
        int strides[4] = {rowBytes, 0, 0, 0};
        return sws_scale(m_sws, m_current->data, m_current->linesize, 0, m_current->height, planes,
                         strides) > 0;
    }
    // Example: width 100 gives 400-byte rows, not a multiple of 64, so rows are padded to (6 + 1)
    // * 64 = 448 bytes and 64 more bytes follow the last row; width 160 gives 640 bytes and
    // converts directly.
    const int paddedRowBytes = (rowBytes / kBlockBytes + 1) * kBlockBytes;
    m_paddedPicture.resize(size_t(paddedRowBytes) * size_t(targetHeight) + kBlockBytes);
    uint8_t *planes[4] = {m_paddedPicture.data(), nullptr, nullptr, nullptr};
    int strides[4] = {paddedRowBytes, 0, 0, 0};
    if (sws_scale(m_sws, m_current->data, m_current->linesize, 0, m_current->height, planes,
                  strides) <= 0)
        return false;
    for (int y = 0; y < targetHeight; ++y)
        std::memcpy(target + size_t(y) * size_t(rowBytes),
                    m_paddedPicture.data() + size_t(y) * size_t(paddedRowBytes), size_t(rowBytes));
    return true;
}

int MyVideoDecoder::pictureWidth() const
{
    return m_param.Width > 0 ? m_param.Width : displayWidth();
}

int MyVideoDecoder::pictureHeight() const
{
    return m_param.Height > 0 ? m_param.Height : displayHeight();
}

bool MyVideoDecoder::convertPicture()
{
    const int width = pictureWidth();
    const int height = pictureHeight();
    if (width < 1 || height < 1)
        return false;
    // With a quarter turn the picture is scaled at swapped sizes and then rotated into m_picture:
    // a 1080x1920 output from a 90-degree file is scaled to 1920x1080 first.
    const int rotation = m_autoRotate ? m_rotation : 0;
    const bool turned = rotation == 90 || rotation == 270;
    const int scaledWidth = turned ? height : width;
    const int scaledHeight = turned ? width : height;
    const size_t bytes = size_t(width) * size_t(height) * 4;

    std::vector<uint8_t> &target = rotation == 0 ? m_picture : m_unrotated;
    target.resize(bytes);
    if (!scalePicture(target.data(), scaledWidth, scaledHeight))
        return false;
    if (rotation != 0) {
        m_picture.resize(bytes);
        const auto *source = reinterpret_cast<const uint32_t *>(m_unrotated.data());
        auto *output = reinterpret_cast<uint32_t *>(m_picture.data());
        for (int y = 0; y < scaledHeight; ++y) {
            for (int x = 0; x < scaledWidth; ++x) {
                const uint32_t pixel = source[size_t(y) * scaledWidth + x];
                int outX = x;
                int outY = y;
                // 90 degrees turns clockwise, taking the source's top-left pixel to the top-right;
                // 270 takes it to the bottom-left. Output rows are width pixels long, which is
                // scaledHeight when turned.
                if (rotation == 90) {
                    outX = scaledHeight - 1 - y;
                    outY = x;
                } else if (rotation == 180) {
                    outX = scaledWidth - 1 - x;
                    outY = scaledHeight - 1 - y;
                } else {
                    outX = y;
                    outY = scaledWidth - 1 - x;
                }
                output[size_t(outY) * width + outX] = pixel;
            }
        }
    }
    // Stays valid until advanceVideoTo replaces the current frame or the play state is reset.
    m_pictureValid = true;
    return true;
}

bool MyVideoDecoder::GetPicture(uint8_t *buffer, int bytes)
{
    if (!m_started || !buffer || bytes <= 0 || !m_current || !m_current->buf[0])
        return false;
    const int width = pictureWidth();
    const int height = pictureHeight();
    const bool turned = m_autoRotate && m_rotation != 0;
    // The direct path writes no cached copy and leaves m_pictureValid as it was; a rotated picture
    // or a short buffer goes through the cached conversion.
    if (!turned && width > 0 && height > 0 && size_t(bytes) >= size_t(width) * size_t(height) * 4) {
        // Straight into the caller's buffer: no picture of our own to copy from.
        return scalePicture(buffer, width, height);
    }
    if (!m_pictureValid && !convertPicture())
        return false;
    // A buffer shorter than the picture gets only its first bytes.
    std::memcpy(buffer, m_picture.data(), std::min(size_t(bytes), m_picture.size()));
    return true;
}

bool MyVideoDecoder::GetPicturePlanes(const uint8_t *planes[3], int strides[3])
{
    if (!m_started || !planes || !strides || !m_current || !m_current->buf[0])
        return false;
    // Full-range pictures are refused because the encoder's planes are limited range.
    if (m_current->format != AV_PIX_FMT_YUV420P || m_current->color_range == AVCOL_RANGE_JPEG)
        return false;
    // Only the matrix that 32-bit pictures are encoded with: any other would
    // change the colours the file shows.
    switch (m_current->colorspace) {
    case AVCOL_SPC_UNSPECIFIED:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        break;
    default:
        return false;
    }
    // Equal sizes mean no scaling is needed; the planes handed out are the decoded frame's own
    // memory with its strides.
    if ((m_autoRotate && m_rotation != 0) || m_current->width != pictureWidth() ||
        m_current->height != pictureHeight())
        return false;
    for (int plane = 0; plane < 3; ++plane) {
        planes[plane] = m_current->data[plane];
        strides[plane] = m_current->linesize[plane];
    }
    return true;
}

// Appends one decoded and resampled frame to m_audioBuffer, placed by its time stamp. Returns
// false only once codec and resampler are both drained, and true with nothing appended when a
// frame gave no output yet.
bool MyVideoDecoder::decodeAudioChunk()
{
    if (m_audioFlushed)
        return false;
    const int rate = m_param.SampleRate;
    int64_t position = AV_NOPTS_VALUE;
    int outCount = 0;
    std::vector<uint8_t> converted;
    if (decodeFrame(m_audio, m_audioFrame)) {
        position = mediaTime(m_audioFrame, m_audio);
        // swr_get_out_samples leaves room for this frame's samples plus any the resampler already
        // holds.
        const int capacity = swr_get_out_samples(m_swr, m_audioFrame->nb_samples);
        converted.resize(size_t(std::max(capacity, 0)) * size_t(m_sampleBytes));
        uint8_t *planes[1] = {converted.data()};
        outCount = swr_convert(m_swr, planes, capacity,
                               const_cast<const uint8_t **>(m_audioFrame->extended_data),
                               m_audioFrame->nb_samples);
        av_frame_unref(m_audioFrame);
    } else {
        // The codec is drained: take what the resampler still holds.
        m_audioFlushed = true;
        const int capacity = swr_get_out_samples(m_swr, 0);
        if (capacity > 0) {
            converted.resize(size_t(capacity) * size_t(m_sampleBytes));
            uint8_t *planes[1] = {converted.data()};
            outCount = swr_convert(m_swr, planes, capacity, nullptr, 0);
        }
    }
    // No output: the caller keeps calling while the codec may still have frames, and stops once
    // everything is drained.
    if (outCount <= 0)
        return !m_audioFlushed;
    converted.resize(size_t(outCount) * size_t(m_sampleBytes));

    const int64_t bufferEnd = m_audioStart + int64_t(m_audioBuffer.size() / size_t(m_sampleBytes));
    if (position != AV_NOPTS_VALUE) {
        const int64_t stamped = av_rescale(position, rate, 1000000);
        if (!m_audioAnchored) {
            // The first sound after a start or seek fixes where samples lie.
            m_audioBuffer.clear();
            // Earlier samples are discarded; the buffer now begins at this frame's sample
            // position.
            m_audioStart = stamped;
            m_audioAnchored = true;
        } else {
            const int64_t jitter = av_rescale(kAudioJitterUs, rate, 1000000);
            // At 8000 Hz the jitter is 320 samples. With the buffer ending at sample 16,000, a
            // frame stamped 16,500 gets 500 samples of silence before it, one stamped 15,900
            // simply follows, and one stamped 15,000 loses its first 1,000 samples (at most the
            // whole frame).
            if (stamped > bufferEnd + jitter) {
                m_audioBuffer.resize(
                    m_audioBuffer.size() + size_t(stamped - bufferEnd) * size_t(m_sampleBytes), 0);
            } else if (stamped + jitter < bufferEnd) {
                const int64_t overlap = std::min<int64_t>(bufferEnd - stamped, outCount);
                converted.erase(converted.begin(),
                                converted.begin() + overlap * int64_t(m_sampleBytes));
            }
        }
    } else if (!m_audioAnchored) {
        m_audioBuffer.clear();
        // Without a stamp the first samples are placed at the start or seek position.
        m_audioStart = av_rescale(m_basePosition, rate, 1000000);
        m_audioAnchored = true;
    }
    m_audioBuffer.insert(m_audioBuffer.end(), converted.begin(), converted.end());
    return true;
}

// Discards buffered samples before the given sample position, at most all of them, and advances
// m_audioStart by as many; nothing happens when the buffer already begins there or later.
void MyVideoDecoder::dropAudioBefore(int64_t sample)
{
    if (sample <= m_audioStart)
        return;
    const int64_t buffered = int64_t(m_audioBuffer.size() / size_t(m_sampleBytes));
    const int64_t drop = std::min(sample - m_audioStart, buffered);
    m_audioBuffer.erase(m_audioBuffer.begin(),
                        m_audioBuffer.begin() + drop * int64_t(m_sampleBytes));
    m_audioStart += drop;
}

int MyVideoDecoder::GetAudio(uint8_t *buffer, int bytes)
{
    if (!buffer || bytes <= 0)
        return -1;
    // Zeroed first, so whatever the sound does not cover is silence. A started decoder without
    // sound returns 0 and all silence; a decoder that is not started returns -1.
    std::memset(buffer, 0, size_t(bytes));
    if (!m_started || !m_audio.wanted)
        return m_started ? 0 : -1;
    const int64_t rate = m_param.SampleRate;
    // Whole sample frames only; a trailing partial frame stays zero.
    const int64_t count = bytes / m_sampleBytes;
    // Each frame's slice begins at the frame's own sample position, counted
    // from the last start or seek; rounding never adds up into drift.
    int64_t start = m_audioNext;
    if (m_audioResync) {
        // Example: base 0, frame 25 at 25/1 fps and 48,000 Hz gives 25 * 1 * 48000 / 25 = 48,000,
        // the first sample of second one.
        start = av_rescale(m_basePosition, rate, 1000000) +
                m_frameIndex * int64_t(m_param.FrameRateDen) * rate / int64_t(m_param.FrameRateNum);
    }
    const int64_t end = start + count;
    // Decodes until the buffer reaches the slice's end or the sound runs out; samples before the
    // slice are dropped on each pass, so the buffer stays short.
    while (true) {
        if (m_audioAnchored)
            dropAudioBefore(start);
        const int64_t bufferEnd =
            m_audioStart + int64_t(m_audioBuffer.size() / size_t(m_sampleBytes));
        if (m_audioAnchored && bufferEnd >= end)
            break;
        if (!decodeAudioChunk())
            break;
    }
    if (m_audioAnchored) {
        const int64_t bufferEnd =
            m_audioStart + int64_t(m_audioBuffer.size() / size_t(m_sampleBytes));
        // Only the overlap of slice and buffer is copied, at its offset within the slice; a buffer
        // that starts late leaves the head of the slice silent.
        const int64_t from = std::max(start, m_audioStart);
        const int64_t to = std::min(end, bufferEnd);
        if (to > from) {
            std::memcpy(buffer + (from - start) * m_sampleBytes,
                        m_audioBuffer.data() + (from - m_audioStart) * m_sampleBytes,
                        size_t(to - from) * size_t(m_sampleBytes));
        }
    }
    // Without a NextFrame in between, the next call continues right after this slice.
    m_audioNext = end;
    m_audioResync = false;
    return 0;
}
