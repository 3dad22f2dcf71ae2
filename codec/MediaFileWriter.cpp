#include "codec/MediaFileWriter.h"

#include <cstdio>
#include <cstring>

namespace {

void put16(std::vector<uint8_t> &out, size_t offset, uint32_t value)
{
    out[offset] = uint8_t(value & 0xff);
    out[offset + 1] = uint8_t((value >> 8) & 0xff);
}

void put32(std::vector<uint8_t> &out, size_t offset, uint32_t value)
{
    put16(out, offset, value & 0xffff);
    put16(out, offset + 2, value >> 16);
}

void putTag(std::vector<uint8_t> &out, size_t offset, const char *tag)
{
    std::memcpy(out.data() + offset, tag, 4);
}

bool writeFile(const std::string &path, const std::vector<uint8_t> &head, const uint8_t *body,
               size_t bodySize)
{
    if (path.empty())
        return false;
    const std::string temporary = path + ".part";
    FILE *file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
    if (ok && bodySize > 0)
        ok = std::fwrite(body, 1, bodySize, file) == bodySize;
    ok = (std::fclose(file) == 0) && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

} // namespace

bool MediaFileWriter::writeBmp(const std::string &path, const uint8_t *pixels, int width,
                               int height)
{
    if (!pixels || width < 1 || height < 1 || width > 65535 || height > 65535)
        return false;
    const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    const size_t imageBytes = rowBytes * size_t(height);
    std::vector<uint8_t> head(54, 0);
    head[0] = 'B';
    head[1] = 'M';
    put32(head, 2, uint32_t(54 + imageBytes));
    put32(head, 10, 54);
    put32(head, 14, 40);
    put32(head, 18, uint32_t(width));
    put32(head, 22, uint32_t(height));
    put16(head, 26, 1);
    put16(head, 28, 24);
    put32(head, 34, uint32_t(imageBytes));
    put32(head, 38, 2835); // 72 dots per inch
    put32(head, 42, 2835);

    std::vector<uint8_t> body(imageBytes, 0);
    for (int y = 0; y < height; ++y) {
        const uint32_t *source =
            reinterpret_cast<const uint32_t *>(pixels) + size_t(height - 1 - y) * size_t(width);
        uint8_t *target = body.data() + size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = source[x];
            target[3 * x] = uint8_t(pixel & 0xff);
            target[3 * x + 1] = uint8_t((pixel >> 8) & 0xff);
            target[3 * x + 2] = uint8_t((pixel >> 16) & 0xff);
        }
    }
    return writeFile(path, head, body.data(), body.size());
}

bool MediaFileWriter::writeWav(const std::string &path, const std::vector<int16_t> &samples,
                               int channels, int sampleRate)
{
    if (channels < 1 || channels > 2 || sampleRate < 1)
        return false;
    const uint32_t dataBytes = uint32_t(samples.size() * sizeof(int16_t));
    const uint32_t frameBytes = uint32_t(channels) * 2;
    std::vector<uint8_t> head(72, 0);
    putTag(head, 0, "RIFF");
    put32(head, 4, 64 + dataBytes);
    putTag(head, 8, "WAVE");
    // A four-byte padding chunk puts the format chunk where the reader looks.
    putTag(head, 12, "JUNK");
    put32(head, 16, 4);
    putTag(head, 24, "fmt ");
    put32(head, 28, 16);
    put16(head, 32, 1); // integer PCM
    put16(head, 34, uint32_t(channels));
    put32(head, 36, uint32_t(sampleRate));
    put32(head, 40, uint32_t(sampleRate) * frameBytes);
    put16(head, 44, frameBytes);
    put16(head, 46, 16);
    // Our own chunk repeats frame size and sample bits for the reader.
    putTag(head, 48, "hlcr");
    put32(head, 52, 8);
    put16(head, 56, frameBytes);
    put16(head, 58, 16);
    putTag(head, 64, "data");
    put32(head, 68, dataBytes);

    std::vector<uint8_t> body(dataBytes);
    for (size_t i = 0; i < samples.size(); ++i)
        put16(body, 2 * i, uint16_t(samples[i]));
    return writeFile(path, head, body.data(), body.size());
}
