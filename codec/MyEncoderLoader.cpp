#include "codec/MyEncoderLoader.h"

#include "codec/MyEncoder.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kLibraryName[] = "libMyEncoder.so";

struct EntryPoints
{
    bool loaded = false;
    std::string error;
    MyUtilsDecoder::VideoDecoderInterface *(*createDecoder)() = nullptr;
    void (*destroyDecoder)(MyUtilsDecoder::VideoDecoderInterface *) = nullptr;
    MyUtilsEncoder::VideoEncoderInterface *(*createEncoder)() = nullptr;
    void (*destroyEncoder)(MyUtilsEncoder::VideoEncoderInterface *) = nullptr;
};

bool isFile(const std::string &path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string executableFolder()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    std::string path(buffer, size_t(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

template <typename Function> bool bind(void *handle, const char *name, Function &target)
{
    target = reinterpret_cast<Function>(::dlsym(handle, name));
    return target != nullptr;
}

EntryPoints &entryPoints()
{
    static EntryPoints points;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string folder = MyEncoderLoader::libraryFolder();
        if (folder.empty()) {
            points.error = std::string(kLibraryName) + " not found beside the executable";
            return;
        }
        const std::string path = folder + "/" + kLibraryName;
        void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *reason = ::dlerror();
            points.error = reason ? reason : "cannot load " + path;
            return;
        }
        int (*version)() = nullptr;
        if (!bind(handle, "MyEncoder_InterfaceVersion", version) ||
            version() != MyEncoderLoader::kInterfaceVersion) {
            points.error = path + " has another interface version";
            ::dlclose(handle);
            return;
        }
        if (!bind(handle, "MyEncoder_CreateDecoder", points.createDecoder) ||
            !bind(handle, "MyEncoder_DestroyDecoder", points.destroyDecoder) ||
            !bind(handle, "MyEncoder_CreateEncoder", points.createEncoder) ||
            !bind(handle, "MyEncoder_DestroyEncoder", points.destroyEncoder)) {
            points.error = path + " lacks an entry point";
            ::dlclose(handle);
            return;
        }
        points.loaded = true;
    });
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

std::string MyEncoderLoader::libraryFolder()
{
    const std::string own = executableFolder();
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
    if (!points.loaded) {
        std::fprintf(stderr, "MyEncoder: %s\n", points.error.c_str());
        return nullptr;
    }
    return points.createDecoder();
}

void VideoDecoderInterface::delInstance(VideoDecoderInterface *decoder)
{
    if (decoder && entryPoints().loaded)
        entryPoints().destroyDecoder(decoder);
}

} // namespace MyUtilsDecoder

namespace MyUtilsEncoder {

VideoEncoderInterface *VideoEncoderInterface::newInstance()
{
    EntryPoints &points = entryPoints();
    if (!points.loaded) {
        std::fprintf(stderr, "MyEncoder: %s\n", points.error.c_str());
        return nullptr;
    }
    return points.createEncoder();
}

void VideoEncoderInterface::delInstance(VideoEncoderInterface *encoder)
{
    if (encoder && entryPoints().loaded)
        entryPoints().destroyEncoder(encoder);
}

} // namespace MyUtilsEncoder
