/*
 * Runs a saved plan set through the script interpreter and checks what the simulated instrument
 * receives. SaveSet writes three plan files and set.PRO into one folder, and RunSet hands that
 * folder to CProInterpreter, which sends the plans over the port opened by StartInstrument. The
 * instrument therefore has to be started and the set saved before RunSet. The return value of the
 * run and the simulator's records are then compared with the saved files.
 */
#include "PlanTestFixture.h"

#include "link/EquipmentCommands.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "plans/PlanSet.h"
#include "support/InstrumentSimulator.h"
#include "support/SimulatorIdentity.h"
#include "support/SimulatorTiming.h"
#include "update/ProInterpreter.h"

#include <filesystem>

// A plan set saved by the editor runs as a script against the simulated instrument.
class PlanSetRun : public PlanTestFixture {
protected:
    void SetUp() override {
        PlanTestFixture::SetUp();
        WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {}));
        SetLinkTiming(TimingForSimulator(20));
        g_strActionWord.Set("ManualUpdate");
        g_bTransferRunning = true;
        std::filesystem::create_directories(m_setFolder);
    }

    void TearDown() override {
        // The port is closed while the simulator, whose terminal it has open, still exists.
        g_SerialPort.Close();
        m_sim.reset();
        PlanTestFixture::TearDown();
    }

    InstrumentSimulator& StartInstrument() {
        const SimProfile profile = VardexIIProfile();
        m_sim = std::make_unique<InstrumentSimulator>(profile);
        EXPECT_TRUE(m_sim->IsRunning());
        // The answers are in place before the port is opened, so no query can arrive ahead of
        // them.
        m_sim->SetQueryAnswer("*?NA", "VARDEX-II");
        m_sim->SetQueryAnswer("*?VE", "3.10.2");
        g_pEquipmentInfo->SetIdentity(SimulatorIdentity(*m_sim));
        CEquipmentCommands().OpenPort(m_sim->SlavePath());
        return *m_sim;
    }

    // Three plans saved one by one into the set's folder, then the set itself.
    void SaveSet() {
        // The three plans cover both bands and a marked, a modified and an empty protection, so
        // that three different folder codes are expected.
        const struct {
            const char* name;
            const char* band;
            const char* protection;
            const char* video;
        } plans[] = {{"ABC", "TER", "PROT", "474000"},
                     {"XYZ", "SAT", "MOD", "11250000"},
                     {"NEW", "TER", "", "482000"}};
        std::vector<std::string> labels;
        for (const auto& plan : plans) {
            const int row = m_store.NewPlan();
            m_store.Record(row).m_strBand = plan.band;
            m_store.SetProtection(row, plan.protection);
            m_store.AddChannel(
                row, 0, MakeChannel(std::string(plan.name) + "(1.00)", plan.video, "476.75"));
            // The file name has no band, while the label passed to SavePlanSetTo carries it as a
            // prefix. A failed ASSERT leaves this function alone, so the calling test goes on.
            ASSERT_TRUE(m_store.SavePlanFileTo(row, m_setFolder + "/" + plan.name + ".CAN"));
            labels.push_back("(" + std::string(plan.band) + ")" + plan.name);
        }
        ASSERT_TRUE(SavePlanSetTo(m_store, labels, m_setFolder + "/set.PRO"));
    }

    int RunSet() { return CProInterpreter().RunProFile(m_setFolder + "/", "set.PRO"); }

    // Set when the fixture object is built, thus before SetUp, which creates the directory.
    const std::string m_setFolder = PathOf("set");
    std::unique_ptr<InstrumentSimulator> m_sim;
};

TEST_F(PlanSetRun, TheInstrumentReceivesEachPlanUnderItsFolderCode) {
    InstrumentSimulator& instrument = StartInstrument();
    SaveSet();
    ASSERT_EQ(RunSet(), 9) << WholeLog();

    const std::vector<SimReceivedFile> files = instrument.ReceivedFiles();
    ASSERT_EQ(files.size(), 3u);
    // The order is that of the labels in the set. NEW has no protection and goes to 02 like a MOD
    // plan.
    const std::pair<const char*, const char*> expected[] = {
        {"ABC", "01"}, {"XYZ", "05"}, {"NEW", "02"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(files[i].name, expected[i].first);
        EXPECT_EQ(files[i].folderCode, expected[i].second);
        EXPECT_TRUE(files[i].complete);
        EXPECT_EQ(files[i].data, ReadText(m_setFolder + "/" + expected[i].first + ".CAN"));
    }
    const std::vector<std::string> lines = instrument.ReceivedLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "*8613&"), lines.end());
}

TEST_F(PlanSetRun, AMissingPlanFileStopsTheRun) {
    StartInstrument();
    SaveSet();
    std::filesystem::remove(m_setFolder + "/XYZ.CAN");
    EXPECT_EQ(RunSet(), 285);
    // XYZ is the second plan, so just ABC has arrived; NEW is not sent although its file is there.
    EXPECT_EQ(m_sim->ReceivedFiles().size(), 1u);
}
