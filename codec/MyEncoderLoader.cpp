/*
 * Loads libMyEncoder.so at most once per process and hands out its decoder and encoder objects.
 * entryPoints() runs the load under a once flag: it finds the folder through libraryFolder, opens
 * the library, checks the interface version, binds five entry points, and records an error text
 * when a step fails. newInstance and delInstance go through entryPoints(), so the first of them
 * (or isLoaded, errorText or setLogCallback) triggers the load. One atomic callback serves both
 * the loader's own messages and the library, which is given it once loaded.
 */
#include "codec/MyEncoderLoader.h"

#include "codec/MyEncoder.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kLibraryName[] = "libMyEncoder.so";

// Atomic because setLogCallback may store it on one thread while a load or a failure message on
// another thread reads it.
std::atomic<MyEncoderLogCallback> g_logCallback{nullptr};

void logError(const std::string &text)
{
    if (MyEncoderLogCallback callback = g_logCallback.load())
        callback(kMyEncoderError, text.c_str());
    else
        std::fprintf(stderr, "MyEncoder: %s\n", text.c_str());
}

// Outcome of the one load attempt; loaded is set only after every pointer below is bound.
struct EntryPoints
{
    bool loaded = false;
    std::string error;
    MyUtilsDecoder::VideoDecoderInterface *(*createDecoder)() = nullptr;
    void (*destroyDecoder)(MyUtilsDecoder::VideoDecoderInterface *) = nullptr;
    MyUtilsEncoder::VideoEncoderInterface *(*createEncoder)() = nullptr;
    void (*destroyEncoder)(MyUtilsEncoder::VideoEncoderInterface *) = nullptr;
    void (*setLogCallback)(MyEncoderLogCallback) = nullptr;
};

bool isFile(const std::string &path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string executableFolder()
{
    char buffer[4096];
    // readlink writes no terminating zero, so the returned length sets the string's size. A
    // failure gives an empty folder, which libraryFolder skips.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    std::string path(buffer, size_t(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

template <typename Function> bool bind(void *handle, const char *name, Function &target)
{
    // dlsym's untyped pointer is cast to the target's function type; a null symbol makes bind
    // fail.
    target = reinterpret_cast<Function>(::dlsym(handle, name));
    return target != nullptr;
}

EntryPoints &entryPoints()
{
    static EntryPoints points;
    static std::once_flag once;
    // std::call_once runs this once even when several threads ask at the same time; every later
    // call sees the same outcome.
    std::call_once(once, [] {
        const std::string folder = MyEncoderLoader::libraryFolder();
        if (folder.empty()) {
            points.error = std::string(kLibraryName) + " not found beside the executable";
            return;
        }
        const std::string path = folder + "/" + kLibraryName;
        // RTLD_NOW resolves all of the library's symbols now, so a missing dependency fails here
        // and not at a later call; RTLD_LOCAL keeps its symbols out of other libraries' lookups.
        void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *reason = ::dlerror();
            points.error = reason ? reason : "cannot load " + path;
            return;
        }
        int (*version)() = nullptr;
        // The version is checked before any other symbol is bound, so a library built from another
        // header is never called through mismatched records.
        if (!bind(handle, "MyEncoder_InterfaceVersion", version) ||
            version() != MyEncoderLoader::kInterfaceVersion) {
            points.error = path + " has another interface version";
            ::dlclose(handle);
            return;
        }
        if (!bind(handle, "MyEncoder_CreateDecoder", points.createDecoder) ||
            !bind(handle, "MyEncoder_DestroyDecoder", points.destroyDecoder) ||
            !bind(handle, "MyEncoder_CreateEncoder", points.createEncoder) ||
            !bind(handle, "MyEncoder_DestroyEncoder", points.destroyEncoder) ||
            !bind(handle, "MyEncoder_SetLogCallback", points.setLogCallback)) {
            points.error = path + " lacks an entry point";
            ::dlclose(handle);
            return;
        }
        // Passes on whatever callback was set before the load. On success the handle is never
        // closed, which keeps the bound pointers valid for the life of the process.
        points.setLogCallback(g_logCallback.load());
        points.loaded = true;
    });
    // Said once: every later request fails the same way.
    static std::once_flag reported;
    if (!points.loaded)
        std::call_once(reported, [] { logError(points.error); });
    return points;
}

} // namespace

bool MyEncoderLoader::isLoaded()
{
    return entryPoints().loaded;
}

std::string MyEncoderLoader::errorText()
{
    return entryPoints().error;
}

void MyEncoderLoader::setLogCallback(MyEncoderLogCallback callback)
{
    // Stored first, so a load that the entryPoints() call below triggers passes this callback on,
    // and a failed load is reported through it.
    g_logCallback = callback;
    // Only a library that is already loaded is told now; a later load passes
    // the callback on by itself.
    static std::mutex order;
    // Serializes concurrent calls so the library is told of one callback at a time.
    std::lock_guard<std::mutex> guard(order);
    EntryPoints &points = entryPoints();
    if (points.loaded)
        points.setLogCallback(callback);
}

std::string MyEncoderLoader::libraryFolder()
{
    const std::string own = executableFolder();
    // The executable's folder wins; the environment variable is consulted only when the library is
    // not there, and only an absolute path is accepted.
    if (!own.empty() && isFile(own + "/" + kLibraryName))
        return own;
    const char *appDir = std::getenv("HALCREST_APP_DIR");
    if (appDir && appDir[0] == '/' && isFile(std::string(appDir) + "/" + kLibraryName))
        return appDir;
    return std::string();
}

namespace MyUtilsDecoder {

VideoDecoderInterface *VideoDecoderInterface::newInstance()
{
    EntryPoints &points = entryPoints();
    // Null when the library did not load, the same answer as when its own creation fails.
    return points.loaded ? points.createDecoder() : nullptr;
}

void VideoDecoderInterface::delInstance(VideoDecoderInterface *decoder)
{
    // The object goes back to the library's own destroy function; with no library loaded,
    // newInstance gave out nothing to free.
    if (decoder && entryPoints().loaded)
        entryPoints().destroyDecoder(decoder);
}

} // namespace MyUtilsDecoder

namespace MyUtilsEncoder {

VideoEncoderInterface *VideoEncoderInterface::newInstance()
{
    EntryPoints &points = entryPoints();
    return points.loaded ? points.createEncoder() : nullptr;
}

void VideoEncoderInterface::delInstance(VideoEncoderInterface *encoder)
{
    if (encoder && entryPoints().loaded)
        entryPoints().destroyEncoder(encoder);
}

} // namespace MyUtilsEncoder
