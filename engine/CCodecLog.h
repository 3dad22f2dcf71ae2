#pragma once

namespace VESDKManager {

// Routes the codec library's messages (why a file did not open, why a write
// failed) into the program's log through Qt's message handler.
class CCodecLog
{
public:
    // Sets the library's log callback once; later calls do nothing.
    static void install();
};

} // namespace VESDKManager
