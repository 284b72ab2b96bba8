// The hostile instrument: detection, a script run and a file receive against a simulator that
// mangles what it sends, for a few seeds. Whatever goes wrong, every call ends within its bound,
// nothing is written outside the program's folders, and a success is never built on wrong data.
#include "link/DetectRecordingView.h"
#include "link/EquipmentDetector.h"
#include "support/OwnTime.h"
#include "update/ImageFiles.h"
#include "update/ProInterpreter.h"
#include "update/UpdateTestFixture.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const SimProfile kProfile = VardexIIProfile();

// Runs the call and checks it ended within the bound (in the thread's own time, which a busy
// machine does not lengthen).
template <typename Call>
auto Bounded(const char* what, std::chrono::milliseconds bound, Call call) {
    const OwnTimer timer;
    auto result = call();
    EXPECT_LT(timer.Own(), bound) << what;
    return result;
}

// The identity as one printable line, so that a mismatch shows every field.
std::string Fields(const EquipmentIdentity& identity) {
    std::ostringstream fields;
    fields << "name " << identity.name << ", version " << identity.version << ", product "
           << identity.productNumber << ", port " << identity.port << ", baud " << identity.baudRate
           << ", type " << identity.commandType << ", family " << identity.familyId << ", model "
           << identity.modelId << ", options " << std::hex << identity.capabilities;
    return fields.str();
}

// The simulated instrument as its profile describes it (ID word 20.0FFFC003.1A).
std::string InstrumentFields(const std::string& port) {
    EquipmentIdentity identity;
    identity.name = kProfile.name;
    identity.version = kProfile.version;
    identity.productNumber = kProfile.productNumber;
    identity.port = port;
    identity.baudRate = kProfile.baud;
    identity.commandType = kProfile.commandType;
    identity.familyId = 20;
    identity.modelId = 0x1A;
    identity.capabilities = 0x0FFFC003;
    return Fields(identity);
}

std::vector<std::string> FilesUnder(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files.push_back(entry.path().string());
    return files;
}

} // namespace

class ChaosTest : public UpdateTestFixture {
protected:
    void SetUp() override {
        UpdateTestFixture::SetUp();
        // Anything written by a relative name would land here.
        fs::create_directories(m_root / "cwd");
        m_savedCwd = fs::current_path();
        fs::current_path(m_root / "cwd");
    }
    void TearDown() override {
        fs::current_path(m_savedCwd);
        ::unsetenv("VELMORA3_PORTS");
        UpdateTestFixture::TearDown();
    }

    InstrumentSimulator& StartChaos(uint32_t seed) {
        g_SerialPort.Close();
        InstrumentSimulator& sim = StartInstrument(kProfile);
        sim.AddInstrumentFile("05", "logo.bmp", m_logo);
        sim.SetChaos(seed);
        ::setenv("VELMORA3_PORTS", sim.SlavePath().c_str(), 1);
        WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {{"ComPort", "1"}}));
        return sim;
    }

    // True when the instrument was found; a found identity is the instrument's, field for field.
    bool Detect(const InstrumentSimulator& sim) {
        DetectRecordingView view;
        view.SelectPortListEntry("Auto");
        CEquipmentDetector detector(view);
        const bool found =
            Bounded("detection", m_bound, [&] { return detector.DetectEquipment(); });
        EXPECT_TRUE(found || !m_calm);
        if (found) {
            EXPECT_EQ(Fields(g_pEquipmentInfo->Identity()), InstrumentFields(sim.SlavePath()));
        }
        return found;
    }

    void RunPackage(InstrumentSimulator& sim) {
        const std::string image = MotorolaImage(8);
        WritePackageFile("FW.S19", image);
        WritePackageFile("chaos.pro", "SENDMOTO fw.s19 *UP\n");
        CEquipmentCommands().OpenPort(sim.SlavePath());
        sim.ClearRecords();
        const int result = Bounded("package run", m_bound, [&] {
            return CProInterpreter().RunProFile(m_package, "chaos.pro", "");
        });
        EXPECT_TRUE(result == 9 || !m_calm) << result;
        if (result != 9)
            return;
        // A run reported whole reached the instrument whole, in order (a line sent again after a
        // garbled answer counts once).
        std::vector<std::string> records = sim.ImageRecords();
        records.erase(std::unique(records.begin(), records.end()), records.end());
        EXPECT_EQ(records, TextLines(image));
    }

    void Receive(InstrumentSimulator& sim) {
        CEquipmentCommands().OpenPort(sim.SlavePath());
        const std::string result = Bounded("file receive", m_bound, [] {
            return CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B");
        });
        const std::string target = g_strUserFolder + "/GetResource/logo.bmp";
        EXPECT_TRUE(result == "SUCCESS" || !m_calm) << result;
        if (result == "SUCCESS")
            EXPECT_EQ(ReadText(target), m_logo);
        else
            EXPECT_FALSE(fs::exists(target)) << result;
        fs::remove(target);
    }

    fs::path m_savedCwd;
    bool m_calm = false;
    const std::string m_logo = std::string(3000, 'L') + "end of logo";
    // Every call's own bound at this timing lies far below.
    const std::chrono::milliseconds m_bound{30000};
};

TEST_F(ChaosTest, EveryCallEndsInItsBoundAndNoSuccessRestsOnWrongData) {
    for (const uint32_t seed : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Seed 0 is a calm instrument: everything must work there.
        m_calm = seed == 0;
        InstrumentSimulator& sim = StartChaos(seed);
        Detect(sim);
        RunPackage(sim);
        Receive(sim);
        EXPECT_TRUE(FilesUnder(m_root / "cwd").empty());
        for (const std::string& file : FilesUnder(m_root))
            EXPECT_TRUE(file.rfind(g_strUserFolder, 0) == 0 ||
                        file.rfind(g_strProgramFolder, 0) == 0 ||
                        file.rfind((m_root / "package").string(), 0) == 0 ||
                        file.rfind((m_root / "cwd").string(), 0) == 0)
                << file;
    }
}

// Detection alone, for many seeds: a mangled answer may cost the detection, never its truth.
TEST_F(ChaosTest, DetectionFindsTheInstrumentsOwnIdentityOrNothing) {
    constexpr uint32_t kSeeds = 100;
    ASSERT_EQ(kProfile.idWord, "20.0FFFC003.1A");
    // No seed here must find the instrument: the plain scaled table keeps the many waits that a
    // mangled answer leaves unanswered short.
    SetLinkTiming(LinkTiming::Scaled(kTimingDivisor));
    std::vector<uint32_t> missed;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        if (!Detect(StartChaos(seed)))
            missed.push_back(seed);
    }
    std::cout << "Chaos detection: found in " << kSeeds - missed.size() << " of " << kSeeds
              << " seeds\n";
    // One chunk in nine goes wrong and a detection takes some forty: about one seed in nine
    // finds the instrument. A detection that gave up on sound answers would find none.
    EXPECT_LT(missed.size(), kSeeds);
}
