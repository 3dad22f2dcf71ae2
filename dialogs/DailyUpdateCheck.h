#pragma once

// The once-a-day turn of the automatic update check at start-up.
class DailyUpdateCheck
{
public:
    // True when the automatic check should run now: the first call of the
    // day (which records the day) while the user keeps automatic checks on.
    static bool takeTodaysTurn();
};
