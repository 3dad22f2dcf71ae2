#pragma once

#include "codec/MyEncoder.h"

#include <string>

// Finds libMyEncoder.so in the application folder and binds its entry points.
// The interfaces' newInstance/delInstance go through it; it loads the library
// once, on first use, and keeps it for the life of the process.
class MyEncoderLoader
{
public:
    // Raised whenever the interfaces or records in MyEncoder.h change.
    static constexpr int kInterfaceVersion = 4;

    // Where the library's messages (why something failed) go, and the
    // loader's own; may be set before or after the library is loaded.
    static void setLogCallback(MyEncoderLogCallback callback);

    // True when the library is loaded and its entry points are bound.
    static bool isLoaded();
    // Why loading failed; empty while it has not failed.
    static std::string errorText();
    // The folder the library is taken from: the executable's own folder when
    // the library is there, else HALCREST_APP_DIR (the build's application
    // folder, for programs that run from elsewhere in the build tree).
    static std::string libraryFolder();
};
