#pragma once

#include <string>

namespace VESDKManager {

// Routes the codec library's messages (why a file did not open, why a write
// failed) into the program's log through Qt's message handler.
class CCodecLog
{
public:
    // Sets the library's log callback once; later calls do nothing.
    static void install();
    // Why the library's encoder last failed on the calling thread, since the
    // last call: the end of its message (the system's own words where it has
    // them, e.g. "No space left on device"); "" when it said nothing.
    static std::string takeEncoderFailure();
};

} // namespace VESDKManager
