// One QApplication on a virtual X server of the screen size the run is for
// (VELMORA3_LAYOUT_SCREEN, "1280x1024" unless given), so that windows are laid out with the
// fonts the machine has and placed by the X platform, as users see them.
#include "support/XvfbServer.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QSize ScreenSize() {
    const char* asked = std::getenv("VELMORA3_LAYOUT_SCREEN");
    int width = 1280, height = 1024;
    if (asked)
        std::sscanf(asked, "%dx%d", &width, &height);
    return QSize(width, height);
}

class XcbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const QSize screen = ScreenSize();
        m_server = std::make_unique<XvfbServer>(screen.width(), screen.height());
        ASSERT_TRUE(m_server->IsRunning()) << m_server->Failure();
        ::setenv("DISPLAY", m_server->Display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        // What the user's session may set must not change what is measured.
        for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI",
                                 "QT_ENABLE_HIGHDPI_SCALING", "QT_QPA_PLATFORMTHEME"})
            ::unsetenv(name);
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
        QApplication::setQuitOnLastWindowClosed(false);
        std::setlocale(LC_NUMERIC, "C");
        std::printf("Screen %dx%d on Xvfb %s, platform %s\n", screen.width(), screen.height(),
                    m_server->Display().c_str(), qPrintable(QApplication::platformName()));
    }
    void TearDown() override {
        m_application.reset();
        m_server.reset();
    }

private:
    int m_argc = 1;
    char m_name[12] = "test_layout";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<XvfbServer> m_server;
    std::unique_ptr<QApplication> m_application;
};

[[maybe_unused]] ::testing::Environment* const g_xcbEnvironment =
    ::testing::AddGlobalTestEnvironment(new XcbEnvironment);

} // namespace
