/*
 * Checks the start-up splash and the about box as real widgets. The splash tests share a fixture
 * that points the global user and program folders at a temporary tree holding a settings file and
 * a red logo, then puts the old paths back. Logo sizes are read from splashes that are never run,
 * while the closing tests and the about box block in exec() and end through a timer.
 */
#include "core/Folders.h"
#include "core/Settings.h"
#include "support/WatchedFifo.h"
#include "ui/UiWait.h"
#include "ui/main/AboutDlg.h"
#include "ui/main/Splash.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A data folder with the template's Client.xml and a program folder with an Image folder.
class LogoFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps simultaneous runs apart. Leftovers under a reused id must go first,
        // because copy_file fails when its target exists.
        m_root = fs::temp_directory_path() / ("logo-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "program/Image");
        fs::create_directories(m_root / "data");
        fs::copy_file(fs::path(VELMORA3_SOURCE_DIR) / "data/template/Client.xml",
                      m_root / "data/Client.xml");
        m_savedUser = g_strUserFolder;
        m_savedProgram = g_strProgramFolder;
        g_strUserFolder = (m_root / "data").string();
        g_strProgramFolder = (m_root / "program").string();
        // At 3:1 and larger than the sizes expected after scaling, this logo makes a scaled, a
        // stretched and an untouched result distinguishable.
        QImage logo(300, 100, QImage::Format_RGB32);
        logo.fill(Qt::red);
        ASSERT_TRUE(
            logo.save(QString::fromStdString((m_root / "program/Image/logo.bmp").string()), "BMP"));
    }
    void TearDown() override {
        g_strUserFolder = m_savedUser;
        g_strProgramFolder = m_savedProgram;
        fs::remove_all(m_root);
    }
    // Builds a new splash per call, so settings changed since the last call can take effect.
    QSize SplashLogoSize() {
        Splash1 splash(60000);
        return splash.LogoLabel()->pixmap().size();
    }

    fs::path m_root;
    std::string m_savedUser, m_savedProgram;
};

} // namespace

TEST_F(LogoFolders, CustomerLogoIsSizedByTheClientSettings) {
    const QSize makerLogo = SplashLogoSize();
    EXPECT_EQ(makerLogo, QSize(184, 31));
    SetClientSetting("logo.bmp", "Logo");
    SetClientSetting("True", "Logo_Proportion");
    // Height 35 with the ratio kept gives 300 * 35 / 100 = 105 wide.
    EXPECT_EQ(SplashLogoSize(), QSize(105, 35));
    SetClientSetting("False", "Logo_Proportion");
    SetClientSetting("True", "Logo_Stretch");
    // Stretching drops the ratio: the width becomes 200 instead of 105.
    EXPECT_EQ(SplashLogoSize(), QSize(200, 35));
    SetClientSetting("False", "Logo_Stretch");
    EXPECT_EQ(SplashLogoSize(), QSize(300, 100));
    SetClientSetting("missing.bmp", "Logo");
    EXPECT_EQ(SplashLogoSize(), makerLogo);
    // A FIFO would hold the read for ever: no logo, at once.
    const WatchedFifo fifo((m_root / "program/Image/fifo.bmp").string());
    ASSERT_TRUE(fifo.Made());
    SetClientSetting("fifo.bmp", "Logo");
    EXPECT_EQ(SplashLogoSize(), makerLogo);
    EXPECT_FALSE(fifo.WasOpened());
}

TEST_F(LogoFolders, SplashClosesByItselfAndAtAClick) {
    QElapsedTimer clock;
    clock.start();
    Splash1 timed(150);
    timed.exec();
    // The lower bound leaves 10 ms for a timer that fires slightly early.
    EXPECT_GE(clock.elapsed(), 140);
    EXPECT_LT(clock.elapsed(), 5000);

    Splash1 clicked(60000);
    clock.restart();
    // Queued before exec(), which blocks; the click is delivered by its event loop. Ending within
    // 5 s rules out the 60 s timeout as the cause.
    QTimer::singleShot(20, &clicked, [&] { QTest::mouseClick(&clicked, Qt::LeftButton); });
    clicked.exec();
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(LogoFolders, SplashIsWhiteWithAThickBlackFrame) {
    Splash1 splash(60000);
    const QImage face = splash.grab().toImage();
    const int right = face.width() - 1, middle = face.height() / 2;
    EXPECT_EQ(face.pixelColor(5, middle), QColor(Qt::black));
    EXPECT_EQ(face.pixelColor(right - 5, middle), QColor(Qt::black));
    // Black at column 5 and white at 14 put the frame's inner edge between them.
    EXPECT_EQ(face.pixelColor(14, middle), QColor(Qt::white));
}

TEST(AboutBox, ShowsTheProgramAndItsVersion) {
    CAboutDlg about;
    QStringList texts;
    for (QLabel* label : about.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Velmora3"));
    EXPECT_TRUE(texts.contains("Version 3.16"));
    EXPECT_TRUE(texts.contains("Updates for ZORVIK equipments"));
    QTimer::singleShot(0, &about, [&] { QTest::keyClick(&about, Qt::Key_Return); });
    EXPECT_EQ(about.exec(), QDialog::Accepted);
}
