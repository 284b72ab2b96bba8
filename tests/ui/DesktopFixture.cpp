#include "ui/DesktopFixture.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/TextCodec.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "support/HttpTestServer.h"
#include "support/SimulatorTiming.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/widgets/JobRunner.h"

#include <QComboBox>
#include <QLabel>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A second language whose texts are those of English marked with "[P] ", so that a switch shows.
void AddPseudoLanguage(const fs::path& language) {
    std::string english = ReadWhole(language / "English.xml");
    std::string pseudo;
    for (size_t at = 0; at < english.size();) {
        const size_t open = english.find("<Text>", at);
        pseudo += english.substr(at, open == std::string::npos ? std::string::npos : open - at);
        if (open == std::string::npos)
            break;
        pseudo += "<Text>[P] ";
        at = open + 6;
    }
    std::ofstream(language / "Pseudo.xml", std::ios::binary) << pseudo;
    std::ofstream(language / "Language.xml", std::ios::binary)
        << "<?xml version=\"1.0\"?>\n<Language>\n\t<English/>\n\t<Pseudo/>\n</Language>\n";
}

// The flags as the program starts with them, whatever the tests before left.
void ResetProcessFlags() {
    g_bLogEnabled = true;
    g_bStartHidden = false;
    g_bInTray = false;
    g_bRedetectOnShow = false;
    g_bTransferRunning = false;
    g_bSoftwareDownloadActive = false;
    g_strActionWord.Set("");
    g_pEquipmentInfo->ResetIdentity();
}

} // namespace

void DesktopFixture::SetUp() {
    m_root = fs::temp_directory_path() /
             ("desktop-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_root);
    m_program = m_root / "program";
    m_data = m_root / "data";
    fs::create_directories(m_program);
    fs::copy(fs::path(VELMORA3_SOURCE_DIR) / "data/program", m_program,
             fs::copy_options::recursive);
    AddPseudoLanguage(m_program / "Language");
    ::setenv("VELMORA3_DATA", m_data.c_str(), 1);
    ::setenv("VELMORA3_TEMPLATE", (fs::path(VELMORA3_SOURCE_DIR) / "data/template").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
    ::setenv("VELMORA3_PORTS", (m_root / "no-such-port").c_str(), 1);
    // The update server is a closed loopback port unless a test serves one: no test asks the
    // address of the shipped settings.
    ::setenv("VELMORA3_SERVER",
             ("http://127.0.0.1:" + std::to_string(ClosedLoopbackPort())).c_str(), 1);
    g_strProgramFolder = m_program.string();
    SetLinkTiming(TimingForSimulator(10));
    ResetProcessFlags();
    m_prompts = std::make_unique<ScriptedPrompts>();
}

// The window goes first, while its instruments still answer, and the port before them.
void DesktopFixture::TearDown() {
    m_window.reset();
    // A window that went through the exit leaves the runner shut down; the next test starts
    // with one that takes jobs, as a new process would.
    JobRunner::Instance().Reopen();
    g_pBrantixGui = m_savedBrantix;
    g_SerialPort.Close();
    m_instruments.clear();
    m_prompts.reset();
    fs::remove_all(m_root);
}

InstrumentSimulator& DesktopFixture::AddInstrument(SimProfile profile) {
    m_instruments.push_back(std::make_unique<InstrumentSimulator>(std::move(profile)));
    EXPECT_TRUE(m_instruments.back()->IsRunning());
    std::string ports;
    for (const auto& instrument : m_instruments)
        ports += (ports.empty() ? "" : ":") + instrument->SlavePath();
    ::setenv("VELMORA3_PORTS", ports.c_str(), 1);
    return *m_instruments.back();
}

// The start-up scan gives each instrument about a second to answer its probe, where the test's
// table gives it a few hundred milliseconds: on a busy machine an answering instrument must
// not be missed. The test's own table holds again once the scan is over.
void DesktopFixture::StartWindow() {
    const LinkTiming testTiming = CurrentLinkTiming();
    SetLinkTiming(LinkTiming::Scaled(3));
    m_window = std::make_unique<CVelmora30Dlg>(m_windowOptions);
    const bool started = m_window->OnInitDialog();
    if (started) {
        m_window->show();
        WaitForScan();
    }
    SetLinkTiming(testTiming);
    ASSERT_TRUE(started);
}

void DesktopFixture::WaitForScan() {
    ASSERT_TRUE(WaitUntil([this] { return !m_window->IsScanning(); }));
    DrainEvents(); // the posted control updates
}

void DesktopFixture::WaitForDetection() {
    ASSERT_TRUE(WaitUntil([this] { return !m_window->IsDetecting(); }));
    DrainEvents();
}

std::string DesktopFixture::DayLog() const {
    return Cp1252ToUtf8(ReadWhole(m_data / "Log/Day.log"));
}

int DesktopFixture::CountInLog(const std::string& text) const {
    const std::string log = DayLog();
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

std::vector<std::string> DesktopFixture::PortListEntries() const {
    std::vector<std::string> entries;
    const QComboBox* combo = m_window->PortCombo();
    for (int i = 0; i < combo->count(); ++i)
        entries.push_back(combo->itemText(i).toStdString());
    return entries;
}

QWidget* DesktopFixture::Child(const char* name) const {
    return m_window->findChild<QWidget*>(name);
}

std::string DesktopFixture::ValueText(const char* field) const {
    return m_window->findChild<QLabel*>(field)->text().toStdString();
}

std::vector<std::string> DesktopFixture::BoxTexts() const {
    std::vector<std::string> texts;
    for (const ShownBox& box : m_prompts->Boxes())
        texts.push_back(box.text);
    return texts;
}
