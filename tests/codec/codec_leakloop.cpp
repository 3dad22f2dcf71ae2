// Opens, uses and frees decoders and encoders in a loop, for a leak checker
// to watch: codec_leakloop <media file> <output folder> <rounds>.

#include "codec/MyEncoder.h"
#include "codec/MyEncoderLoader.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using MyUtilsDecoder::VideoDecoderInterface;
using MyUtilsEncoder::VideoEncoderInterface;

namespace {

// Runs one decoder through its whole life: open, probe with a first-picture path, thumbnails, wave
// data, start, up to ten frames, a seek and a stop, then frees it. It returns false at the first
// failed open, probe or start.
bool decodeRound(const std::string &media, const std::string &folder)
{
    VideoDecoderInterface *decoder = VideoDecoderInterface::newInstance();
    if (!decoder || decoder->OpenFile(media) != 0)
        return false;
    // The probe result is owned by a unique_ptr, so it is freed at every return below.
    std::unique_ptr<MyUtilsDecoder::VACoderINFO> info(
        decoder->GetMediaInfo(folder + "/first.bmp", -1));
    if (!info)
        return false;
    int progress = 0;
    decoder->WriteThumbnails(folder, &progress, 1, 32);
    decoder->WriteWaveData(folder + "/wave.wav", &progress);

    MyUtilsDecoder::VDecoderParam param;
    param.Width = info->Width;
    param.Height = info->Height;
    decoder->SetParam(&param);
    decoder->SetThreadCount(0);
    decoder->SetAutoRotate(1);
    decoder->SetPreviewMode(true);
    if (decoder->Start() != 0)
        return false;
    // Four bytes per pixel at the probed size: 160x120 gives 76800 bytes.
    std::vector<uint8_t> picture(size_t(param.Width) * size_t(param.Height) * 4);
    std::vector<uint8_t> pcm(7680);
    // Stops early at end of file, so short media still completes the round.
    for (int frame = 0; frame < 10 && !decoder->IsEOF(); ++frame) {
        decoder->GetAudio(pcm.data(), int(pcm.size()));
        decoder->GetPicture(picture.data(), int(picture.size()));
        decoder->NextFrame();
    }
    decoder->Seek(500000);
    decoder->GetPicture(picture.data(), int(picture.size()));
    decoder->Stop();
    VideoDecoderInterface::delInstance(decoder);

    // A decoder that never opened anything is freed as cleanly.
    VideoDecoderInterface *broken = VideoDecoderInterface::newInstance();
    broken->OpenFile(folder + "/missing.mp4");
    VideoDecoderInterface::delInstance(broken);
    return true;
}

// Opens a 64x48 H.264 and AAC MP4 encoder, writes five sound and picture frames and finishes. It
// then reopens the encoder and drops it after one frame, and returns whether the first open
// worked.
bool encodeRound(const std::string &folder)
{
    VideoEncoderInterface *encoder = VideoEncoderInterface::newInstance();
    if (!encoder)
        return false;
    MyUtilsEncoder::VEncoderParam param;
    param.OutFileName = folder + "/out.mp4";
    param.FormatName = "mp4";
    param.VideoCodec = "libx264";
    param.VideoBitRate = 256000;
    param.Width = 64;
    param.Height = 48;
    param.AudioCodec = "aac";
    encoder->SetMultiThread(1);
    encoder->SetHardwareEncode(0);
    const bool opened = encoder->Open(&param);
    std::vector<uint8_t> frame(64 * 48 * 4, 0x40);
    std::vector<uint8_t> pcm(7680, 0);
    for (int i = 0; opened && i < 5; ++i) {
        encoder->WriteAudio(pcm.data(), int(pcm.size()));
        encoder->WriteVideo(frame.data());
    }
    if (opened)
        encoder->Finish();
    // An encoder dropped while open closes its file itself.
    if (opened && encoder->Open(&param))
        encoder->WriteVideo(frame.data());
    VideoEncoderInterface::delInstance(encoder);
    // A failed open fails the round, which makes main stop with exit code 1.
    return opened;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <media file> <output folder> <rounds>\n", argv[0]);
        return 2;
    }
    // Checked before any codec object is made; without the library, main stops with code 2 and the
    // loader's reason.
    if (!MyEncoderLoader::isLoaded()) {
        std::fprintf(stderr, "%s\n", MyEncoderLoader::errorText().c_str());
        return 2;
    }
    // atoi gives 0 for text that is not a number, and zero or negative rounds run nothing and exit
    // 0.
    const int rounds = std::atoi(argv[3]);
    for (int round = 0; round < rounds; ++round) {
        // The || skips encodeRound once decodeRound has failed; every round writes into the same
        // folder, over the previous round's files.
        if (!decodeRound(argv[1], argv[2]) || !encodeRound(argv[2])) {
            std::fprintf(stderr, "round %d failed\n", round);
            return 1;
        }
    }
    return 0;
}
