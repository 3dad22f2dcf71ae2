/*
 * Encodes pictures and sound into one container file with libavformat and libavcodec. Open creates
 * the output context, sets up the picture and/or sound encoder with a stream each, opens the file
 * and writes the header; only then do the write calls work. Pictures arrive either as 32-bit rows
 * that WriteVideo converts to 4:2:0 with swscale, or written straight into the encoder's frame
 * through VideoPlanes and then sent with WriteVideoPlanes. WriteAudio converts interleaved 16-bit
 * sound to the encoder's format and queues it in a FIFO until whole encoder frames can be cut from
 * it. Finish drains the queue, flushes both encoders, writes the trailer and closes; failures are
 * logged only once for each file through failedOnce.
 */
#include "codec/MyVideoEncoder.h"

#include "codec/MyEncoderLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

using MyUtilsEncoder::VEncoderParam;

namespace {

// An empty name picks the fallback encoder; the result is a context bound to that encoder, or
// null, with a log line, when no encoder has that name.
AVCodecContext *newCodecContext(const std::string &name, const char *fallback)
{
    const char *wanted = name.empty() ? fallback : name.c_str();
    const AVCodec *codec = avcodec_find_encoder_by_name(wanted);
    if (!codec) {
        MyEncoderLog::error("encoder: no encoder named %s", wanted);
        return nullptr;
    }
    return avcodec_alloc_context3(codec);
}

// The caller owns the pictures handed to WriteVideo.
void keepBuffer(void *, uint8_t *) {}

} // namespace

MyVideoEncoder::MyVideoEncoder() = default;

// Finish already closes; the second close is harmless because close nulls every pointer it frees,
// and it also frees whatever a failed Open left behind.
MyVideoEncoder::~MyVideoEncoder()
{
    if (m_open)
        Finish();
    close(false);
}

void MyVideoEncoder::SetMultiThread(int enable)
{
    m_multiThread = enable != 0;
}

// The setting is ignored: encoding always uses the named software encoder or its fallback.
void MyVideoEncoder::SetHardwareEncode(int enable)
{
    (void)enable;
}

bool MyVideoEncoder::Open(const VEncoderParam *param)
{
    // Reopening first finishes the file that is already open, so its trailer gets written.
    if (m_open)
        Finish();
    close(false);
    if (!param || param->OutFileName.empty()) {
        MyEncoderLog::error("encoder: no output file name given");
        return false;
    }
    if (param->VideoDisable && param->AudioDisable) {
        MyEncoderLog::error("encoder: %s would hold neither pictures nor sound",
                            param->OutFileName.c_str());
        return false;
    }
    // A null format name lets libavformat choose the container from the file name's extension.
    const char *formatName = param->FormatName.empty() ? nullptr : param->FormatName.c_str();
    const int allocated =
        avformat_alloc_output_context2(&m_format, nullptr, formatName, param->OutFileName.c_str());
    if (allocated < 0 || !m_format) {
        m_format = nullptr;
        MyEncoderLog::error("encoder: no container format %s for %s: %s",
                            formatName ? formatName : "(from the file name)",
                            param->OutFileName.c_str(), MyEncoderLog::errorText(allocated).c_str());
        return false;
    }
    m_fileName = param->OutFileName;
    if ((!param->VideoDisable && !openVideo(*param)) ||
        (!param->AudioDisable && !openAudio(*param))) {
        // The file has not been created yet, so nothing is removed here.
        close(false);
        return false;
    }
    // Formats flagged AVFMT_NOFILE do their own output; every other format needs the file opened
    // before the header is written.
    if (!(m_format->oformat->flags & AVFMT_NOFILE)) {
        const int opened = avio_open(&m_format->pb, m_fileName.c_str(), AVIO_FLAG_WRITE);
        if (opened < 0) {
            MyEncoderLog::error("encoder: cannot create %s: %s", m_fileName.c_str(),
                                MyEncoderLog::errorText(opened).c_str());
            close(false);
            return false;
        }
    }
    const int header = avformat_write_header(m_format, nullptr);
    if (header < 0) {
        MyEncoderLog::error("encoder: cannot write the header of %s: %s", m_fileName.c_str(),
                            MyEncoderLog::errorText(header).c_str());
        // The file exists by now, so close(true) deletes the partial file.
        close(true);
        return false;
    }
    m_open = true;
    return true;
}

bool MyVideoEncoder::openVideo(const VEncoderParam &param)
{
    // At least 2 pixels each way, so the size rounded down to even is never zero.
    if (param.Width < 2 || param.Height < 2 || param.FrameRateNum <= 0 || param.FrameRateDen <= 0) {
        MyEncoderLog::error("encoder: pictures of %dx%d at %d/%d frames a second cannot be "
                            "encoded",
                            param.Width, param.Height, param.FrameRateNum, param.FrameRateDen);
        return false;
    }
    m_videoCodec = newCodecContext(param.VideoCodec, "libx264");
    if (!m_videoCodec)
        return false;
    // 4:2:0 needs even sizes; an odd size loses its last column or row.
    m_sourceWidth = param.Width;
    m_sourceHeight = param.Height;
    // Clearing the low bit rounds down to even, e.g. 1921x1081 is encoded as 1920x1080.
    m_videoCodec->width = param.Width & ~1;
    m_videoCodec->height = param.Height & ~1;
    m_videoCodec->pix_fmt = AV_PIX_FMT_YUV420P;
    // The time base is one frame's duration, so a pts counts frames: at 30000/1001, pts 3 is
    // 3003/30000 s.
    m_videoCodec->time_base = AVRational{param.FrameRateDen, param.FrameRateNum};
    m_videoCodec->framerate = AVRational{param.FrameRateNum, param.FrameRateDen};
    if (param.VideoBitRate > 0)
        m_videoCodec->bit_rate = param.VideoBitRate;
    // A thread count of 0 lets the encoder choose how many threads it runs.
    m_videoCodec->thread_count = m_multiThread ? 0 : 1;
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_videoCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(m_videoCodec, m_videoCodec->codec, nullptr);
    if (opened < 0) {
        MyEncoderLog::error("encoder: cannot open the picture encoder %s: %s",
                            m_videoCodec->codec->name, MyEncoderLog::errorText(opened).c_str());
        return false;
    }
    // Parameters are copied after avcodec_open2, so the stream carries whatever the opened encoder
    // set, such as its global header.
    m_videoStream = avformat_new_stream(m_format, nullptr);
    if (!m_videoStream ||
        avcodec_parameters_from_context(m_videoStream->codecpar, m_videoCodec) < 0)
        return false;
    m_videoStream->time_base = m_videoCodec->time_base;
    m_videoStream->avg_frame_rate = m_videoCodec->framerate;

    // This frame is allocated once and reused for every picture; av_frame_make_writable before
    // each write keeps the encoder's hold on the last picture intact.
    m_videoFrame = av_frame_alloc();
    if (!m_videoFrame)
        return false;
    m_videoFrame->format = m_videoCodec->pix_fmt;
    m_videoFrame->width = m_videoCodec->width;
    m_videoFrame->height = m_videoCodec->height;
    if (av_frame_get_buffer(m_videoFrame, 0) < 0)
        return false;
    // The colour conversion runs in slices on several threads: it gives the same
    // picture as one thread, and it is the longest step of a frame's way.
    m_sws = sws_alloc_context();
    if (!m_sws)
        return false;
    // Source and destination share the even codec size, so the converter only changes the pixel
    // format and never scales.
    av_opt_set_int(m_sws, "srcw", m_videoCodec->width, 0);
    av_opt_set_int(m_sws, "srch", m_videoCodec->height, 0);
    av_opt_set_int(m_sws, "src_format", AV_PIX_FMT_RGB32, 0);
    av_opt_set_int(m_sws, "dstw", m_videoCodec->width, 0);
    av_opt_set_int(m_sws, "dsth", m_videoCodec->height, 0);
    av_opt_set_int(m_sws, "dst_format", m_videoCodec->pix_fmt, 0);
    av_opt_set_int(m_sws, "sws_flags", SWS_BICUBIC, 0);
    // The converter uses at most 8 threads, or 1 when multithreading is off.
    av_opt_set_int(m_sws, "threads", m_multiThread ? std::min(av_cpu_count(), 8) : 1, 0);
    if (sws_init_context(m_sws, nullptr, nullptr) < 0) {
        MyEncoderLog::error("encoder: no converter from 32-bit pictures to %s at %dx%d",
                            av_get_pix_fmt_name(m_videoCodec->pix_fmt), m_videoCodec->width,
                            m_videoCodec->height);
        return false;
    }
    // This frame holds no pixels of its own; WriteVideo points it at the caller's buffer for each
    // picture.
    m_sourceFrame = av_frame_alloc();
    return m_sourceFrame != nullptr;
}

bool MyVideoEncoder::openAudio(const VEncoderParam &param)
{
    // Between 1 and 8 channels.
    if (param.SampleRate <= 0 || param.Channels <= 0 || param.Channels > 8) {
        MyEncoderLog::error("encoder: sound of %d channels at %d Hz cannot be encoded",
                            param.Channels, param.SampleRate);
        return false;
    }
    m_audioCodec = newCodecContext(param.AudioCodec, "aac");
    if (!m_audioCodec)
        return false;
    const AVCodec *codec = m_audioCodec->codec;
    // The encoder's first listed sample format, else planar float.
    m_audioCodec->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    m_audioCodec->sample_rate = param.SampleRate;
    av_channel_layout_default(&m_audioCodec->ch_layout, param.Channels);
    // 64 kb/s when the parameters give no sound bit rate.
    m_audioCodec->bit_rate = param.AudioBitRate > 0 ? param.AudioBitRate : 64000;
    // A time base of one sample, so an audio pts counts samples.
    m_audioCodec->time_base = AVRational{1, param.SampleRate};
    m_audioCodec->thread_count = m_multiThread ? 0 : 1;
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_audioCodec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(m_audioCodec, codec, nullptr);
    if (opened < 0) {
        MyEncoderLog::error("encoder: cannot open the sound encoder %s: %s", codec->name,
                            MyEncoderLog::errorText(opened).c_str());
        return false;
    }
    m_audioStream = avformat_new_stream(m_format, nullptr);
    if (!m_audioStream ||
        avcodec_parameters_from_context(m_audioStream->codecpar, m_audioCodec) < 0)
        return false;
    m_audioStream->time_base = m_audioCodec->time_base;

    m_inputChannels = param.Channels;
    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, param.Channels);
    // Input and output use the same rate, so the converter only changes the sample format and the
    // channel layout, from interleaved 16-bit.
    const int result = swr_alloc_set_opts2(&m_swr, &m_audioCodec->ch_layout,
                                           m_audioCodec->sample_fmt, param.SampleRate, &inLayout,
                                           AV_SAMPLE_FMT_S16, param.SampleRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (result < 0 || swr_init(m_swr) < 0)
        return false;
    // A frame size of 0 means the encoder states no fixed frame size; 1024 samples are used then.
    // The FIFO's initial size is only its starting capacity.
    const int frameSize = m_audioCodec->frame_size > 0 ? m_audioCodec->frame_size : 1024;
    m_fifo = av_audio_fifo_alloc(m_audioCodec->sample_fmt, param.Channels, frameSize);
    m_audioFrame = av_frame_alloc();
    return m_fifo && m_audioFrame;
}

// A null frame flushes the encoder. All packets that are ready are drained until EAGAIN or EOF,
// rescaled from the codec's time base to the stream's (the muxer may change the stream's time base
// when it writes the header) and written interleaved. A failed write does not stop the draining;
// any failure makes the result false.
bool MyVideoEncoder::encode(AVCodecContext *codec, AVStream *stream, AVFrame *frame)
{
    const int sent = avcodec_send_frame(codec, frame);
    if (sent < 0)
        return failedOnce("cannot hand a frame to the %s encoder: %s", codec->codec->name,
                          MyEncoderLog::errorText(sent).c_str());
    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return false;
    bool ok = true;
    while (true) {
        const int result = avcodec_receive_packet(codec, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            break;
        if (result < 0) {
            ok = failedOnce("the %s encoder failed: %s", codec->codec->name,
                            MyEncoderLog::errorText(result).c_str());
            break;
        }
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        const int written = av_interleaved_write_frame(m_format, packet);
        if (written < 0)
            ok = failedOnce("cannot write to %s: %s", m_fileName.c_str(),
                            MyEncoderLog::errorText(written).c_str());
    }
    av_packet_free(&packet);
    return ok;
}

// Messages longer than the 768-byte buffer are cut off. After the first failure, later calls
// return false without logging.
bool MyVideoEncoder::failedOnce(const char *format, ...)
{
    // A failing file fails every frame after: its reason is said once.
    if (m_failureLogged)
        return false;
    m_failureLogged = true;
    char text[768];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    MyEncoderLog::error("encoder: %s", text);
    return false;
}

// `frame` must hold m_sourceHeight rows of m_sourceWidth 32-bit pixels: for a 1921x1081 source
// that is 1921*1081*4 bytes with rows of 7684 bytes, of which the converter reads 1920 columns and
// 1080 rows.
int MyVideoEncoder::WriteVideo(const uint8_t *frame)
{
    if (!m_open || !m_videoCodec || !frame)
        return -1;
    // The encoder may still hold the previous picture; in that case this gives the frame fresh
    // buffers.
    if (av_frame_make_writable(m_videoFrame) < 0)
        return -1;
    // The caller's picture, read in place (an odd last column or row is left
    // out). A buffer reference that frees nothing keeps the converter from
    // copying it first.
    av_frame_unref(m_sourceFrame);
    const size_t bytes = size_t(m_sourceWidth) * size_t(m_sourceHeight) * 4;
    m_sourceFrame->buf[0] = av_buffer_create(const_cast<uint8_t *>(frame), bytes, keepBuffer,
                                             nullptr, AV_BUFFER_FLAG_READONLY);
    if (!m_sourceFrame->buf[0])
        return -1;
    m_sourceFrame->format = AV_PIX_FMT_RGB32;
    m_sourceFrame->width = m_videoCodec->width;
    m_sourceFrame->height = m_videoCodec->height;
    m_sourceFrame->data[0] = const_cast<uint8_t *>(frame);
    m_sourceFrame->linesize[0] = m_sourceWidth * 4;
    const int scaled = sws_scale_frame(m_sws, m_videoFrame, m_sourceFrame);
    // Dropping the reference right after the conversion means the caller's memory is never
    // referenced once WriteVideo returns.
    av_frame_unref(m_sourceFrame);
    if (scaled < 0) {
        failedOnce("cannot convert a picture for %s: %s", m_fileName.c_str(),
                   MyEncoderLog::errorText(scaled).c_str());
        return -1;
    }
    return WriteVideoPlanes();
}

// Only for 4:2:0 frames. The caller writes the three planes in place and then calls
// WriteVideoPlanes; a later write call may reallocate the planes, so the pointers hold only until
// then.
bool MyVideoEncoder::VideoPlanes(uint8_t *planes[3], int strides[3])
{
    if (!m_open || !m_videoCodec || !planes || !strides ||
        m_videoCodec->pix_fmt != AV_PIX_FMT_YUV420P)
        return false;
    // The codec may still hold the last picture; then it gets a fresh one.
    if (av_frame_make_writable(m_videoFrame) < 0)
        return false;
    for (int plane = 0; plane < 3; ++plane) {
        planes[plane] = m_videoFrame->data[plane];
        strides[plane] = m_videoFrame->linesize[plane];
    }
    return true;
}

int MyVideoEncoder::WriteVideoPlanes()
{
    if (!m_open || !m_videoCodec)
        return -1;
    // Pictures are numbered in the order they are written, so frame n is shown at n frame
    // durations.
    m_videoFrame->pts = m_videoFrames++;
    return encode(m_videoCodec, m_videoStream, m_videoFrame) ? 0 : -1;
}

// Cuts whole encoder frames from the FIFO; with `last` the remainder goes out as one shorter
// frame. With a frame size of 1024 and 2500 queued samples, a normal call encodes 2 frames and
// leaves 452, which a final call then encodes.
bool MyVideoEncoder::encodeAudioFrames(bool last)
{
    const int frameSize = m_audioCodec->frame_size > 0 ? m_audioCodec->frame_size : 1024;
    bool ok = true;
    while (ok &&
           (av_audio_fifo_size(m_fifo) >= frameSize || (last && av_audio_fifo_size(m_fifo) > 0))) {
        const int count = std::min(frameSize, av_audio_fifo_size(m_fifo));
        // Each frame gets new buffers, because the encoder may still hold the previous frame's.
        av_frame_unref(m_audioFrame);
        m_audioFrame->nb_samples = count;
        m_audioFrame->format = m_audioCodec->sample_fmt;
        m_audioFrame->sample_rate = m_audioCodec->sample_rate;
        if (av_channel_layout_copy(&m_audioFrame->ch_layout, &m_audioCodec->ch_layout) < 0 ||
            av_frame_get_buffer(m_audioFrame, 0) < 0)
            return false;
        av_audio_fifo_read(m_fifo, reinterpret_cast<void **>(m_audioFrame->data), count);
        // Pts counts samples written so far, which matches the time base of one sample.
        m_audioFrame->pts = m_audioSamples;
        m_audioSamples += count;
        ok = encode(m_audioCodec, m_audioStream, m_audioFrame);
    }
    return ok;
}

int MyVideoEncoder::WriteAudio(const uint8_t *pcm, int bytes)
{
    if (!m_open || !m_audioCodec || !pcm || bytes < 0)
        return -1;
    // Interleaved 16-bit: 4096 bytes of stereo are 1024 samples; a trailing partial sample is
    // dropped.
    const int count = bytes / (2 * m_inputChannels);
    if (count == 0)
        return 0;
    // An upper bound on the output, which covers samples the converter has buffered as well.
    const int capacity = swr_get_out_samples(m_swr, count);
    std::vector<uint8_t *> planes(size_t(m_audioCodec->ch_layout.nb_channels), nullptr);
    if (av_samples_alloc(planes.data(), nullptr, m_audioCodec->ch_layout.nb_channels, capacity,
                         m_audioCodec->sample_fmt, 0) < 0)
        return -1;
    const uint8_t *input[1] = {pcm};
    const int converted = swr_convert(m_swr, planes.data(), capacity, input, count);
    if (converted > 0)
        av_audio_fifo_write(m_fifo, reinterpret_cast<void **>(planes.data()), converted);
    // av_samples_alloc puts all planes in one block starting at planes[0], so freeing that pointer
    // frees them all.
    av_freep(&planes[0]);
    if (converted < 0)
        return -1;
    return encodeAudioFrames(false) ? 0 : -1;
}

// Order matters: the queued sound goes out as a last short frame before the sound encoder is
// flushed, then the picture encoder is flushed and the trailer written. The file is closed even
// when a step failed, and the result is -1 then.
int MyVideoEncoder::Finish()
{
    if (!m_open)
        return -1;
    bool ok = true;
    if (m_audioCodec) {
        ok = encodeAudioFrames(true) && ok;
        ok = encode(m_audioCodec, m_audioStream, nullptr) && ok;
    }
    if (m_videoCodec)
        ok = encode(m_videoCodec, m_videoStream, nullptr) && ok;
    const int trailer = av_write_trailer(m_format);
    if (trailer < 0)
        ok = failedOnce("cannot finish %s: %s", m_fileName.c_str(),
                        MyEncoderLog::errorText(trailer).c_str());
    close(false);
    return ok ? 0 : -1;
}

// Frees everything and resets the counters and the logged-failure flag, so the next Open starts
// fresh; m_fileName is kept so that removeFile can delete the file after closing it.
void MyVideoEncoder::close(bool removeFile)
{
    m_open = false;
    avcodec_free_context(&m_videoCodec);
    avcodec_free_context(&m_audioCodec);
    av_frame_free(&m_videoFrame);
    av_frame_free(&m_sourceFrame);
    av_frame_free(&m_audioFrame);
    sws_freeContext(m_sws);
    m_sws = nullptr;
    swr_free(&m_swr);
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
    m_fifo = nullptr;
    if (m_format) {
        if (m_format->pb && !(m_format->oformat->flags & AVFMT_NOFILE))
            avio_closep(&m_format->pb);
        avformat_free_context(m_format);
        m_format = nullptr;
        if (removeFile)
            std::remove(m_fileName.c_str());
    }
    m_videoStream = nullptr;
    m_audioStream = nullptr;
    m_failureLogged = false;
    m_videoFrames = 0;
    m_audioSamples = 0;
}
