// One QApplication on a virtual X server of the screen size the run is for
// (VELMORA3_LAYOUT_SCREEN, "1280x1024" unless given), with the fonts of the run's font set
// (VELMORA3_LAYOUT_FONTS, "DejaVu" unless given), so that windows are laid out with the fonts a
// user may have and placed by the X platform, as users see them.
#include "FontSets.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <QFontInfo>
#include <QTemporaryDir>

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

std::string FontSetName() {
    const char* asked = std::getenv("VELMORA3_LAYOUT_FONTS");
    return asked ? asked : "DejaVu";
}

// The family a window gets when it asks for `family`.
std::string GivenFamily(const QString& family) {
    return QFontInfo(QFont(family)).family().toStdString();
}

class XcbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        UseFontSet();
        if (::testing::Test::HasFatalFailure())
            return;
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
        ExpectFontSetGiven();
    }
    void TearDown() override {
        m_application.reset();
        m_server.reset();
        m_fontFolder.reset();
    }

private:
    // Before the application exists: Qt reads the font configuration once.
    void UseFontSet() {
        m_fontSet = FindFontSet(FontSetName());
        ASSERT_NE(m_fontSet, nullptr) << "no font set " << FontSetName();
        m_fontFolder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_fontFolder->isValid());
        const FontConfiguration configuration =
            WriteFontConfiguration(*m_fontSet, m_fontFolder->path().toStdString());
        ASSERT_TRUE(configuration.failure.empty()) << configuration.failure;
        ::setenv("FONTCONFIG_FILE", configuration.file.c_str(), 1);
    }

    void ExpectFontSetGiven() const {
        std::printf("Font set %s: %s, %s\n", m_fontSet->name, m_fontSet->sans, m_fontSet->mono);
        for (const QString& family : {QApplication::font().family(), QString("Arial"),
                                      QString("Tahoma"), QString("MS Sans Serif")})
            EXPECT_EQ(GivenFamily(family).rfind(m_fontSet->sans, 0), 0u)
                << family.toStdString() << " is given as " << GivenFamily(family);
        EXPECT_EQ(GivenFamily("Courier New").rfind(m_fontSet->mono, 0), 0u)
            << "Courier New is given as " << GivenFamily("Courier New");
    }

    const FontSet* m_fontSet = nullptr;
    std::unique_ptr<QTemporaryDir> m_fontFolder;
    int m_argc = 1;
    char m_name[12] = "test_layout";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<XvfbServer> m_server;
    std::unique_ptr<QApplication> m_application;
};

[[maybe_unused]] ::testing::Environment* const g_xcbEnvironment =
    ::testing::AddGlobalTestEnvironment(new XcbEnvironment);

} // namespace
