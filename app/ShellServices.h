#pragma once

#include <QString>

class QWidget;

// Process-wide state and services of the application shell that the tool
// pages, jobs and dialogs reach without going through the main window.

// The application folder (the running executable's folder, no trailing "/").
extern QString g_AppDirPath;
// Parent for dialogs opened from menus and timers; set by the main window.
extern QWidget *g_DialogParent;
// The interface scale factor; every pixel size is multiplied by it (kept by
// the skin, the lowest layer that scales).
extern float g_ScaleDxy;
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
// stored value is too short or names no folder.
QString GetCacheTempFolder();

bool IsUILanguageZH();
