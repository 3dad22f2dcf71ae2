#pragma once

#include <string>
#include <system_error>
#include <thread>
#include <utility>

// Starts `work` on a thread of its own in `thread`, which holds none. Where
// the system starts no more threads (a limit on processes: EAGAIN),
// std::thread throws; this answers false instead, and `reason`, when given,
// gets the system's word for it.
template <typename Work>
bool startThread(std::thread *thread, Work &&work, std::string *reason = nullptr)
{
    try {
        *thread = std::thread(std::forward<Work>(work));
        return true;
    } catch (const std::system_error &error) {
        if (reason)
            *reason = error.code().message();
        return false;
    }
}
