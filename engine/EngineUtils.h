#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VESDKManager {

// Sleeps for the given number of milliseconds.
void MySleep(int ms);

// Milliseconds of the monotonic clock.
int64_t GetTickCount();

// Splits text at the first character of separator; empty pieces are dropped
// when skipEmpty is true (an empty text then gives no piece at all).
std::vector<std::string> splitString(std::string text, std::string separator, bool skipEmpty);

} // namespace VESDKManager

namespace VESDKManager {

// How the preview engine's timeline duration is refreshed after items change
// their times or leave a list. The preview engine registers its refresh when it
// is created; until then there is no duration to refresh and 0 is returned.
typedef int (*DurationRefreshFunction)();
void SetDurationRefreshFunction(DurationRefreshFunction refresh);
int RefreshTimelineDuration();

// While one lives, duration refreshes are held back; the last to end makes
// the one refresh that was held. Adding thousands of items one by one (a
// subtitle file) would otherwise walk every list after each item.
class DurationRefreshBatch
{
public:
    DurationRefreshBatch();
    ~DurationRefreshBatch();
    DurationRefreshBatch(const DurationRefreshBatch &) = delete;
    DurationRefreshBatch &operator=(const DurationRefreshBatch &) = delete;
};

} // namespace VESDKManager
