// One QApplication on a virtual X server of the screen size the run asks for
// (VELMORA3_LAYOUT_SCREEN, as "1024x768"), with the fonts of the font set it asks for
// (VELMORA3_LAYOUT_FONTS, a name of FontSets.cpp), so that windows are laid out with the fonts a
// user may have and placed by the X platform, as users see them. Both must be given: a run that
// measured with other fonts or on another screen than its name says would pass for one it is not.
#include "XcbEnvironment.h"

#include "FontSets.h"
#include "support/XvfbServer.h"

#include <QApplication>
#include <QFontInfo>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The size VELMORA3_LAYOUT_SCREEN gives; invalid when it gives none.
QSize ScreenSize() {
    const char* asked = std::getenv("VELMORA3_LAYOUT_SCREEN");
    int width = 0, height = 0;
    char rest = 0;
    if (!asked || std::sscanf(asked, "%dx%d%c", &width, &height, &rest) != 2)
        return {};
    return QSize(width, height);
}

std::string FontSetName() {
    const char* asked = std::getenv("VELMORA3_LAYOUT_FONTS");
    return asked ? asked : "";
}

std::string SizeText(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// The family a window gets when it asks for `family`.
std::string GivenFamily(const QString& family) {
    return QFontInfo(QFont(family)).family().toStdString();
}

// What it finds wrong is not a failure of its own: Google Test would report the tests as skipped
// then. Each test fails on it instead (LayoutEnvironmentFailure).
class XcbEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_failure = Start(); }
    void TearDown() override {
        m_application.reset();
        m_server.reset();
        m_fontFolder.reset();
    }
    const std::string& Failure() const { return m_failure; }

private:
    std::string Start() {
        if (std::string failure = UseFontSet(); !failure.empty())
            return failure;
        const QSize screen = ScreenSize();
        if (screen.isEmpty())
            return "VELMORA3_LAYOUT_SCREEN must give the screen size, as 1024x768";
        m_server = std::make_unique<XvfbServer>(screen.width(), screen.height());
        if (!m_server->IsRunning())
            return m_server->Failure();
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
        const QSize given = QApplication::primaryScreen()->geometry().size();
        if (given != screen)
            return "the screen is " + SizeText(given) + ", not the " + SizeText(screen) +
                   " asked for";
        return FontSetNotGiven();
    }

    // Before the application exists: Qt reads the font configuration once.
    std::string UseFontSet() {
        m_fontSet = FindFontSet(FontSetName());
        if (!m_fontSet)
            return "VELMORA3_LAYOUT_FONTS gives no font set (\"" + FontSetName() +
                   "\"); the sets are " + FontSetNames();
        m_fontFolder = std::make_unique<QTemporaryDir>();
        if (!m_fontFolder->isValid())
            return "no temporary folder for the font configuration";
        const FontConfiguration configuration =
            WriteFontConfiguration(*m_fontSet, m_fontFolder->path().toStdString());
        if (!configuration.failure.empty())
            return configuration.failure;
        ::setenv("FONTCONFIG_FILE", configuration.file.c_str(), 1);
        return {};
    }

    // Which family asked for is answered with a font outside the set; empty when none is.
    std::string FontSetNotGiven() const {
        std::printf("Font set %s: %s, %s\n", m_fontSet->name, m_fontSet->sans, m_fontSet->mono);
        std::string failure;
        const auto expect = [&failure](const QString& family, const char* wanted) {
            const std::string given = GivenFamily(family);
            if (given.rfind(wanted, 0) != 0)
                failure +=
                    family.toStdString() + " is given as " + given + ", not " + wanted + "; ";
        };
        for (const QString& family : {QApplication::font().family(), QString("Arial"),
                                      QString("Tahoma"), QString("MS Sans Serif")})
            expect(family, m_fontSet->sans);
        expect("Courier New", m_fontSet->mono);
        return failure;
    }

    const FontSet* m_fontSet = nullptr;
    std::unique_ptr<QTemporaryDir> m_fontFolder;
    int m_argc = 1;
    char m_name[12] = "test_layout";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<XvfbServer> m_server;
    std::unique_ptr<QApplication> m_application;
    std::string m_failure;
};

XcbEnvironment* const g_xcbEnvironment =
    static_cast<XcbEnvironment*>(::testing::AddGlobalTestEnvironment(new XcbEnvironment));

} // namespace

const std::string& LayoutEnvironmentFailure() {
    return g_xcbEnvironment->Failure();
}
