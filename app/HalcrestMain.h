#pragma once

#include <functional>

class MainWidget;

// The program from start-up to its end, as main runs it: the application
// object and the process-wide services, the window, the one event loop, and
// a normal close when it is asked to end by a signal (SIGTERM, SIGHUP,
// SIGINT). `shown`, when given, runs once the window is shown, before the
// event loop (tests that drive the real program start their work there).
// Returns the event loop's exit code.
int runHalcrest(int argc, char **argv, const std::function<void(MainWidget &)> &shown = {});
