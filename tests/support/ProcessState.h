#pragma once
// Everything a test can change that outlives the test, taken when the guard is made and put back
// when it goes: the flags and values of the process (core, link, resources, update), the
// folders, the link timing table and the serial read timings, the XML failure handler, the
// instrument record (which one, its identity and its texts), the port and the environment the
// program reads. The fixture bases hold one as their first member, so it is put back after the
// rest of the fixture has been taken down.
//
// Three things cannot be read back and are set to what the process starts with instead: the
// installed prompts, update progress, detection view, reminder prompt and server-check view go
// back to the defaults, the day-log clock to the system clock, and g_SerialPort is closed.
#include <memory>

class ProcessStateGuard {
public:
    ProcessStateGuard();
    ~ProcessStateGuard();
    ProcessStateGuard(const ProcessStateGuard&) = delete;
    ProcessStateGuard& operator=(const ProcessStateGuard&) = delete;

    // The variables of the environment the program reads.
    static constexpr const char* kEnvironment[] = {"VELMORA3_DATA",  "VELMORA3_TEMPLATE",
                                                   "VELMORA3_PORTS", "VELMORA3_SERVER",
                                                   "HOME",           "XDG_CONFIG_HOME"};

private:
    struct Snapshot;
    std::unique_ptr<Snapshot> m_saved;
};
