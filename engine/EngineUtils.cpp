/*
 * Provides timing helpers, string splitting and the timeline-duration refresh hook. While any
 * DurationRefreshBatch is alive, refresh requests are held back; the last batch to end runs a
 * single refresh.
 */
#include "engine/EngineUtils.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace VESDKManager {

void MySleep(int ms)
{
    // Through a 64-bit duration: long sleeps must not wrap in 32-bit microseconds.
    if (ms <= 0)
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t GetTickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Monotonic milliseconds, unaffected by changes to the wall clock.
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::vector<std::string> splitString(std::string text, std::string separator, bool skipEmpty)
{
    std::vector<std::string> pieces;
    auto keep = [&](std::string piece) {
        if (!piece.empty() || !skipEmpty)
            pieces.push_back(std::move(piece));
    };
    if (separator.empty()) {
        keep(std::move(text));
        return pieces;
    }
    // Only the separator's first character splits. Example: "a,,b" gives {"a","b"} when empty
    // pieces are skipped and {"a","","b"} otherwise.
    const char mark = separator[0];
    std::string::size_type from = 0;
    for (;;) {
        const std::string::size_type at = text.find(mark, from);
        if (at == std::string::npos)
            break;
        keep(text.substr(from, at - from));
        from = at + 1;
    }
    keep(text.substr(from));
    return pieces;
}

} // namespace VESDKManager

#include <atomic>

namespace VESDKManager {

namespace {
std::atomic<DurationRefreshFunction> g_durationRefresh{nullptr};
std::atomic<int> g_batchDepth{0};
std::atomic<bool> g_refreshHeld{false};
} // namespace

void SetDurationRefreshFunction(DurationRefreshFunction refresh)
{
    g_durationRefresh.store(refresh);
}

int RefreshTimelineDuration()
{
    // Requests made inside a batch are merged into one held refresh.
    if (g_batchDepth.load() > 0) {
        g_refreshHeld = true;
        return 0;
    }
    const DurationRefreshFunction refresh = g_durationRefresh.load();
    return refresh ? refresh() : 0;
}

DurationRefreshBatch::DurationRefreshBatch()
{
    ++g_batchDepth;
}

DurationRefreshBatch::~DurationRefreshBatch()
{
    // Nested batches are counted, so only the outermost one runs the held refresh.
    if (--g_batchDepth == 0 && g_refreshHeld.exchange(false))
        RefreshTimelineDuration();
}

} // namespace VESDKManager
