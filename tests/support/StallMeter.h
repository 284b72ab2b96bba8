#pragma once
// Records the gaps between the ticks of a short periodic timer on one thread (its stalls), and how
// much of each gap the thread spent running: a long gap with little running is a thread that
// waited for a processor (a loaded machine), a long gap spent running is work of the program's own.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

class StallMeter {
public:
    struct Gap {
        double wallMs = 0;
        double runningMs = 0;
    };

    // Counts the next gap from now; the gaps recorded so far stay.
    void StartFromNow() {
        m_lastWall = std::chrono::steady_clock::now();
        m_lastRunning = RunningMs();
    }
    // Call from the timer, on the measured thread.
    void Tick() {
        const auto now = std::chrono::steady_clock::now();
        const double running = RunningMs();
        m_gaps.push_back({std::chrono::duration<double, std::milli>(now - m_lastWall).count(),
                          running - m_lastRunning});
        m_lastWall = now;
        m_lastRunning = running;
    }

    void Clear() { m_gaps.clear(); }
    bool Empty() const { return m_gaps.empty(); }
    Gap Longest() const {
        const auto longest =
            std::max_element(m_gaps.begin(), m_gaps.end(),
                             [](const Gap& a, const Gap& b) { return a.wallMs < b.wallMs; });
        return longest == m_gaps.end() ? Gap{} : *longest;
    }
    double PercentileMs(int percent) const {
        std::vector<double> walls;
        for (const Gap& gap : m_gaps)
            walls.push_back(gap.wallMs);
        if (walls.empty())
            return 0;
        std::sort(walls.begin(), walls.end());
        return walls[std::min(walls.size() - 1, walls.size() * percent / 100)];
    }
    // The longest time the thread ran between two ticks: the program's own longest stall.
    double LongestRunningMs() const {
        double longest = 0;
        for (const Gap& gap : m_gaps)
            longest = std::max(longest, gap.runningMs);
        return longest;
    }

private:
    static double RunningMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    }

    std::vector<Gap> m_gaps;
    std::chrono::steady_clock::time_point m_lastWall = std::chrono::steady_clock::now();
    double m_lastRunning = RunningMs();
};
