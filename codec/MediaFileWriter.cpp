#include "codec/MediaFileWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ".<name>.halcrest-<letters>.tmp": hidden, and ending in a mark no file of
// a user's has.
constexpr char kMark[] = ".halcrest-";
constexpr size_t kLetters = 8;
constexpr char kEnd[] = ".tmp";
constexpr size_t kMarkBytes = sizeof(kMark) - 1;
constexpr size_t kEndBytes = sizeof(kEnd) - 1;
constexpr size_t kExtraBytes = 1 + kMarkBytes + kLetters + kEndBytes;
constexpr char kLetterSet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
// A name that is taken, or a file that a sweep took for a leftover before it
// was locked, is tried again under another name this often.
constexpr int kNamingAttempts = 100;

bool isTemporary(const char *name, size_t length)
{
    if (length < kExtraBytes || name[0] != '.')
        return false;
    const char *end = name + length - kEndBytes;
    const char *letters = end - kLetters;
    if (std::memcmp(end, kEnd, kEndBytes) != 0 ||
        std::memcmp(letters - kMarkBytes, kMark, kMarkBytes) != 0)
        return false;
    return std::all_of(letters, end, [](char letter) {
        return (letter >= '0' && letter <= '9') || (letter >= 'a' && letter <= 'z');
    });
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string systemReason(int error)
{
    return std::strerror(error);
}

std::string randomLetters()
{
    thread_local std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, int(sizeof(kLetterSet)) - 2);
    std::string letters(kLetters, '0');
    for (char &letter : letters)
        letter = kLetterSet[pick(engine)];
    return letters;
}

enum class Lock { Taken, HeldElsewhere, NotKept };

// The lock of the file open as `handle`, without waiting: the one the
// program's other writes and sweeps take.
Lock lockFile(int handle)
{
    while (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? Lock::HeldElsewhere : Lock::NotKept;
    }
    return Lock::Taken;
}

// Whether `name` of the folder open as `folderHandle` is still the file open
// as `handle`.
bool stillNames(int folderHandle, const char *name, int handle)
{
    struct stat named = {};
    struct stat held = {};
    return ::fstatat(folderHandle, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(handle, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

// Removes the file `name` of the folder open as `folderHandle` when it is a
// regular file that no live write holds.
void removeLeftover(int folderHandle, const char *name)
{
    struct stat entry = {};
    if (::fstatat(folderHandle, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(entry.st_mode))
        return;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int handle = ::openat(folderHandle, name, O_RDONLY | flags);
    if (handle < 0 && errno == EACCES)
        handle = ::openat(folderHandle, name, O_WRONLY | flags);
    if (handle < 0)
        return;
    // Locked and still at that name: the write that made it is gone.
    if (lockFile(handle) == Lock::Taken && stillNames(folderHandle, name, handle))
        ::unlinkat(folderHandle, name, 0);
    ::close(handle);
}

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

bool writeAll(int handle, const uint8_t *data, size_t size, int *error)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(handle, data + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A call that takes no byte without an error has met the end of
            // the room.
            *error = written < 0 ? errno : ENOSPC;
            return false;
        }
        done += size_t(written);
    }
    return true;
}

// A new temporary file for `path`, locked; -1 with `error` set when none can
// be made.
int makeTemporary(const std::string &path, std::string *temporary, int *error)
{
    const std::string folder = folderOf(path);
    const std::string name = path.substr(folder.size());
    for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
        const std::string candidate =
            folder + MediaFileWriter::temporaryName(folder, name, randomLetters());
        const int handle = ::open(candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (handle < 0) {
            if (errno == EEXIST || errno == EINTR)
                continue;
            *error = errno;
            return -1;
        }
        // A sweep that met the file before it was locked may have taken it.
        if (lockFile(handle) != Lock::HeldElsewhere &&
            stillNames(AT_FDCWD, candidate.c_str(), handle)) {
            *temporary = candidate;
            return handle;
        }
        ::close(handle);
    }
    *error = EEXIST;
    return -1;
}

bool writeFile(const std::string &path, const std::vector<uint8_t> &head, const uint8_t *body,
               size_t bodySize, std::string *reason, bool clearFolder)
{
    if (path.empty() || path.back() == '/') {
        if (reason)
            *reason = systemReason(EINVAL);
        return false;
    }
    if (clearFolder)
        MediaFileWriter::clearLeftovers(folderOf(path));
    std::string temporary;
    int error = 0;
    const int handle = makeTemporary(path, &temporary, &error);
    if (handle < 0) {
        if (reason)
            *reason = systemReason(error);
        return false;
    }
    bool ok = writeAll(handle, head.data(), head.size(), &error) &&
              (bodySize == 0 || writeAll(handle, body, bodySize, &error));
    // Renamed while still held, so that no sweep meets it unheld under its
    // temporary name.
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok)
        ::unlink(temporary.c_str());
    if (::close(handle) != 0 && ok) {
        error = errno;
        ok = false;
        ::unlink(path.c_str());
    }
    if (!ok && reason)
        *reason = systemReason(error);
    return ok;
}

} // namespace

bool MediaFileWriter::writeBmp(const std::string &path, const uint8_t *pixels, int width,
                               int height, std::string *reason, bool clearFolder)
{
    if (!pixels || width < 1 || height < 1 || width > 65535 || height > 65535) {
        if (reason)
            *reason = systemReason(EINVAL);
        return false;
    }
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
    return writeFile(path, head, body.data(), body.size(), reason, clearFolder);
}

bool MediaFileWriter::writeWav(const std::string &path, const std::vector<int16_t> &samples,
                               int channels, int sampleRate, std::string *reason)
{
    if (channels < 1 || channels > 2 || sampleRate < 1) {
        if (reason)
            *reason = systemReason(EINVAL);
        return false;
    }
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
    return writeFile(path, head, body.data(), body.size(), reason, true);
}

std::string MediaFileWriter::temporaryName(const std::string &folder, const std::string &name,
                                           const std::string &letters)
{
    const long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    const size_t room = size_t(longest > 0 ? longest : 255) - kExtraBytes;
    // Cut at a character: never inside a UTF-8 sequence.
    size_t end = std::min(name.size(), room);
    while (end > 0 && end < name.size() && (uint8_t(name[end]) & 0xc0) == 0x80)
        --end;
    return '.' + name.substr(0, end) + kMark + letters + kEnd;
}

bool MediaFileWriter::isTemporaryName(const std::string &name)
{
    return isTemporary(name.c_str(), name.size());
}

void MediaFileWriter::clearLeftovers(const std::string &folder)
{
    const int folderHandle =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *listing = folderHandle < 0 ? nullptr : ::fdopendir(folderHandle);
    if (!listing) {
        if (folderHandle >= 0)
            ::close(folderHandle);
        return;
    }
    // One read of the folder; what it names is looked at after.
    std::vector<std::string> leftovers;
    while (const dirent *entry = ::readdir(listing)) {
        if (isTemporary(entry->d_name, std::strlen(entry->d_name)))
            leftovers.emplace_back(entry->d_name);
    }
    for (const std::string &name : leftovers)
        removeLeftover(folderHandle, name.c_str());
    ::closedir(listing);
}
