#pragma once
// CPU time used so far, user and system together: by the whole process (RUSAGE_SELF) or by the
// calling thread (RUSAGE_THREAD).
#include <sys/resource.h>

inline double CpuSeconds(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
