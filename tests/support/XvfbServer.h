#pragma once
// A virtual X server of one screen, for tests that must see the fonts and the window system the
// users have. It picks a free display number itself; stopped when the object goes.
#include <string>

class XvfbServer {
public:
    XvfbServer(int width, int height);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // False when the server could not be started or did not report ready in time.
    bool IsRunning() const { return m_display >= 0; }
    // ":<number>", the value for DISPLAY.
    std::string Display() const;
    // Why the server is not running; empty when it is.
    const std::string& Failure() const { return m_failure; }

private:
    void Stop();

    int m_pid = -1;
    int m_display = -1;
    std::string m_failure;
};
