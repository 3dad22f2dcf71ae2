#pragma once

#include <QString>

// Where the program's own files and the external programs it runs are found.

// The application folder (the running executable's folder, no trailing "/"),
// set once by main; tests point it at a folder of their own.
extern QString g_AppDirPath;
// Set once the helper's output shows it could not start; selects the x86 build.
extern bool g_UseX86EdgeTTS;

// Paths of the external programs. Programs run where they are installed:
// a copy shipped in the application folder wins, else the system's one from
// PATH. A missing program gives "" and a logged warning, so callers fail the
// job with a message instead of starting nothing.
QString GetFFmpegExePath();
QString GetEdgeTTSExePath();
QString GetAria2cExePath();
QString Get7zExePath();

// The batch tools' work folder from "CacheTempFolder", repaired when the
// stored value is too short or names no folder; "" when the work folder
// that repairs it cannot be made.
QString GetCacheTempFolder();
