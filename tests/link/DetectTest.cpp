/*
 * Runs equipment detection against simulated instruments and checks what it leaves behind: the
 * identity record, the view's controls and port list, the message boxes, the log and the lines
 * each instrument received. A test writes the model list, starts simulators whose terminals become
 * the port list, then detects from Auto, at a chosen port, or through the detection job of the
 * Advanced-utilities window. The serial port, the identity record and the log are shared by the
 * whole process and outlive one pass of a loop. Tests that start several instruments in turn
 * therefore drop the old simulators and, where detection left it open, close the port first.
 */
#include "DetectRecordingView.h"
#include "ProtocolTestFixture.h"

#include "core/AppFlags.h"
#include "core/JobStop.h"
#include "link/BrantixDetection.h"
#include "link/EquipmentCommands.h"
#include "link/EquipmentDetector.h"
#include "link/JobExecution.h"
#include "link/LinkSession.h"
#include "support/EventBound.h"
#include "support/InstrumentSimulator.h"
#include "support/OpenDescriptors.h"
#include "support/ScriptedPrompts.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// One model entry as text, just as it goes into the XML, so a test can also write values that
// detection must refuse. Empty id and recovery leave their elements out.
struct EntryFields {
    std::string name;
    std::string baud = "115200";
    std::string cmdType = "1";
    std::string bootFlag = "False";
    std::string id;
    std::string recovery;
};

EntryFields Normal(const std::string& name, const std::string& baud = "115200",
                   const std::string& cmdType = "1") {
    EntryFields entry;
    entry.name = name;
    entry.baud = baud;
    entry.cmdType = cmdType;
    return entry;
}

// A BOOT entry supplies what the instrument itself cannot tell: detection takes the model number
// from id, read as hexadecimal ("1A" gives 0x1A), and puts the recovery path into the record's
// product number.
EntryFields Boot(const std::string& name, const std::string& id, const std::string& recovery) {
    EntryFields entry = Normal(name);
    entry.bootFlag = "True";
    entry.id = id;
    entry.recovery = recovery;
    return entry;
}

// An Equipment.xml whose entries use the simulator's queries.
std::string EquipmentXml(const std::vector<EntryFields>& entries) {
    // Values are inserted without XML escaping, so a name or path containing & or < would have to
    // be passed already escaped.
    std::string text = "<?xml version=\"1.0\"?>\n<Equipment>\n";
    for (const EntryFields& entry : entries) {
        text += "\t<Model>\n\t\t<Name>" + entry.name + "</Name>\n\t\t<Baud>" + entry.baud +
                "</Baud>\n\t\t<Command>*?MN</Command>\n\t\t<Version>*?VR</Version>\n"
                "\t\t<EID>*?ID</EID>\n\t\t<CmdType>" +
                entry.cmdType + "</CmdType>\n\t\t<BootFlag>" + entry.bootFlag + "</BootFlag>\n";
        // A missing element differs from an empty one: an entry can keep the value an earlier
        // entry gave, as FieldsCarryOverFromEarlierEntries shows for the baud and the command
        // type.
        if (!entry.id.empty()) {
            text += "\t\t<ID>" + entry.id + "</ID>\n";
        }
        if (!entry.recovery.empty()) {
            text += "\t\t<RecoveryFilePath>" + entry.recovery + "</RecoveryFilePath>\n";
        }
        text += "\t</Model>\n";
    }
    return text + "</Equipment>\n";
}

class DetectTest : public ProtocolTestFixture {
protected:
    void SetUp() override {
        ProtocolTestFixture::SetUp();
        // The normal entry stands first, so an instrument in BOOT mode is compared with it, fails
        // to match and only then reaches its own entry.
        WriteText(g_strProgramFolder + "/Equipment.xml",
                  EquipmentXml({Normal("TV-VARDEX-II"),
                                Boot("BOOT-VARDEX-II", "1A", "Recovery/VardexII.zip")}));
    }
    void TearDown() override {
        // The port is closed before the simulators go, since it may still be open on one of their
        // terminals. The environment variable is removed too, because it would carry over into
        // later tests of the same process.
        g_SerialPort.Close();
        m_sims.clear();
        ::unsetenv("VELMORA3_PORTS");
        ProtocolTestFixture::TearDown();
    }

    // Starts the simulators and points the port list at their terminals, in this
    // order.
    void StartSimulators(const std::vector<SimProfile>& profiles) {
        // The paths are joined with colons, two instruments giving "first:second". Simulators are
        // added to those already in m_sims, and only the new ones are listed, so a caller that
        // starts a second set clears the old one first; otherwise Sim() would still mean the old
        // instrument.
        std::string ports;
        for (const SimProfile& profile : profiles) {
            m_sims.push_back(std::make_unique<InstrumentSimulator>(profile));
            // A fatal assertion in a helper only leaves the helper: the test goes on, but with the
            // port list not set.
            ASSERT_TRUE(m_sims.back()->IsRunning());
            m_sims.back()->SetXonIntervalMs(10);
            ports += (ports.empty() ? "" : ":") + m_sims.back()->SlavePath();
        }
        ::setenv("VELMORA3_PORTS", ports.c_str(), 1);
        // The number of ports has to agree with the list, since a count of 0 hides even a listed
        // terminal. This writes the client settings anew, so a test with its own settings writes
        // them after this call.
        WriteClientXml({{"ComPort", std::to_string(profiles.size())}});
    }

    // An index out of range throws instead of reading past the end. The reference is good only
    // until m_sims is cleared.
    InstrumentSimulator& Sim(size_t index = 0) { return *m_sims.at(index); }

    // Auto has to be selected before each run, because a successful detection moves the selection
    // to the port it found; a second run would then use that port without scanning.
    bool DetectAuto() {
        m_view.SelectPortListEntry("Auto");
        return m_detector.DetectEquipment();
    }

    // The tests see a numbered text as T and its number, so 355 is looked up as "T355". The search
    // covers all boxes since the start of the test and compares the whole text; a box of two
    // joined texts such as "T75\nT76" is not found by either number.
    bool BoxShown(int text, int caption, BoxKind kind) const {
        for (const ShownBox& box : m_prompts.Boxes()) {
            if (box.text == "T" + std::to_string(text) &&
                box.caption == "T" + std::to_string(caption) && box.kind == kind) {
                return true;
            }
        }
        return false;
    }

    // Declared before the detector, which is built with a reference to it. Members are destroyed
    // in reverse order, so the view also outlives the detector.
    DetectRecordingView m_view;
    ScriptedPrompts m_prompts;
    CEquipmentDetector m_detector{m_view};
    std::vector<std::unique_ptr<InstrumentSimulator>> m_sims;
};

TEST_F(DetectTest, AutoDetectionFillsRecordAndWindow) {
    StartSimulators({VardexIIProfile()});
    ASSERT_TRUE(DetectAuto());

    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    EXPECT_EQ(identity.name, "TV-VARDEX-II");
    EXPECT_EQ(identity.version, "3.10");
    EXPECT_EQ(identity.productNumber, "2003417");
    EXPECT_EQ(identity.port, Sim().SlavePath());
    EXPECT_EQ(identity.baudRate, 115200);
    EXPECT_EQ(identity.commandType, 1);
    EXPECT_EQ(identity.familyId, 20);
    EXPECT_EQ(identity.modelId, 0x1A);
    EXPECT_EQ(identity.capabilities, 0x0FFFC003u);

    ASSERT_TRUE(m_view.Fields().has_value());
    EXPECT_EQ(m_view.Fields()->name, "TV-VARDEX-II");
    EXPECT_EQ(m_view.Fields()->productNumber, "2003417");
    EXPECT_EQ(m_view.Fields()->port, Sim().SlavePath());
    // The list holds Auto and then the ports where something answered. The selection has moved
    // from Auto to the port in use.
    EXPECT_EQ(m_view.PortList(), (std::vector<std::string>{"Auto", Sim().SlavePath()}));
    EXPECT_EQ(m_view.Selected(), Sim().SlavePath());
    for (DetectionControl control :
         {DetectionControl::AutomaticUpdate, DetectionControl::ManualUpdate,
          DetectionControl::Resource, DetectionControl::PortList, DetectionControl::MainMenu,
          DetectionControl::Detect, DetectionControl::AdvancedUtilities,
          DetectionControl::RunProFile}) {
        // Enabled at the end and disabled at least once: together these show that the controls
        // were locked during the run and given back after it.
        EXPECT_EQ(m_view.Enabled(control), true) << static_cast<int>(control);
        EXPECT_GE(m_view.DisableCount(control), 1) << static_cast<int>(control);
    }
    EXPECT_FALSE(m_view.Scanning());
    EXPECT_TRUE(g_SerialPort.IsOpen()); // left open at the instrument after the identity read
    EXPECT_TRUE(Logged("Detection of models started"));
    EXPECT_TRUE(Logged("TV-VARDEX-II is in Normal mode"));
    EXPECT_TRUE(Logged(" Equipment product no. : 2003417"));
    EXPECT_TRUE(m_prompts.Boxes().empty());

    const std::vector<std::string> lines = Sim().ReceivedLines();
    // The instrument must have received the password line, while the log, checked last, must not
    // contain its digits.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "*27491&"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "*OPEN /usr/sys/etc/pp/equipment.cfg"),
              lines.end());
    EXPECT_EQ(WholeLog().find("27491"), std::string::npos);
}

TEST_F(DetectTest, ShippedEquipmentFileIdentifiesEveryFamily) {
    // SetUp has already written a model list of its own, and without the overwrite option
    // copy_file would throw on the existing file.
    std::filesystem::copy_file(std::string(VELMORA3_SOURCE_DIR) + "/data/program/Equipment.xml",
                               g_strProgramFolder + "/Equipment.xml",
                               std::filesystem::copy_options::overwrite_existing);
    // Each family is asked for its product number in its own way, so the query found among the
    // received lines shows that the right way was chosen.
    const std::tuple<SimProfile, std::string> cases[] = {
        {VardexProfile(), "*?PP5700000F"},
        {VardexIIProfile(), "*OPEN /usr/sys/etc/pp/equipment.cfg"},
        {VardexHDProfile(), "*OPENA:/SYS/ETC/PP/EQUIP.CFG"},
    };
    for (const auto& [profile, productQuery] : cases) {
        SCOPED_TRACE(profile.profileName);
        // The last pass left the port open at its instrument. Both go before the next start, so
        // that Sim() means the new instrument.
        g_SerialPort.Close();
        m_sims.clear();
        StartSimulators({profile});
        ASSERT_TRUE(DetectAuto());
        const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
        EXPECT_EQ(identity.name, profile.name);
        EXPECT_EQ(identity.version, profile.version);
        EXPECT_EQ(identity.productNumber, profile.productNumber);
        EXPECT_EQ(identity.familyId, profile.familyId);
        EXPECT_EQ(identity.commandType, profile.commandType);
        const std::vector<std::string> lines = Sim().ReceivedLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), productQuery), lines.end());
    }
}

// The scan does not stop at the first hit: both ports are listed and logged, and the identity is
// then read from the first in port order.
TEST_F(DetectTest, AutoUsesTheFirstOfTwoInstruments) {
    StartSimulators({VardexIIProfile(), VardexIIProfile()});
    ASSERT_TRUE(DetectAuto());
    EXPECT_EQ(m_view.PortList(),
              (std::vector<std::string>{"Auto", Sim(0).SlavePath(), Sim(1).SlavePath()}));
    EXPECT_EQ(g_pEquipmentInfo->Identity().port, Sim(0).SlavePath());
    // The second instrument only saw the scan's probe.
    EXPECT_EQ(Sim(1).ReceivedLines(), std::vector<std::string>{"*"});
    EXPECT_TRUE(Logged("-------  ZORVIK EQUIPMENT CONNECTED  ------- at PORT : \n" +
                       Sim(0).SlavePath() + "\n" + Sim(1).SlavePath() + "\n"));
}

TEST_F(DetectTest, ScanTriesEachDistinctBaudOnceInFileOrder) {
    // Three entries but two distinct bauds: the scan should try 115200, then 9600, and not 115200
    // a second time for B.
    WriteText(g_strProgramFolder + "/Equipment.xml",
              EquipmentXml({Normal("A", "115200"), Normal("B", "115200"), Normal("C", "9600")}));
    SimProfile slow = VardexIIProfile();
    slow.baud = 9600;
    StartSimulators({slow, VardexIIProfile(), VardexIIProfile()});
    Sim(2).SetNoXoff(true); // a port where nothing answers
    m_detector.ScanComPorts();

    EXPECT_EQ(m_view.PortList(),
              (std::vector<std::string>{"Auto", Sim(0).SlavePath(), Sim(1).SlavePath()}));
    // A scan alone leaves the selection on Auto and the port closed; choosing the instrument is up
    // to the detection that follows.
    EXPECT_EQ(m_view.Selected(), "Auto");
    EXPECT_FALSE(g_SerialPort.IsOpen());
    // Counts the log entries for one port. The scan writes one for each baud it tries there, so
    // the count is the number of attempts.
    const auto probes = [](const std::string& port) {
        const std::vector<std::string> entries = LogEntries();
        return std::count(entries.begin(), entries.end(),
                          "Issuing NULL command to check whether a ZORVIK equipment is connected "
                          "to the port : " +
                              port);
    };
    EXPECT_EQ(probes(Sim(0).SlavePath()), 2); // 115200 first, found at 9600
    EXPECT_EQ(probes(Sim(1).SlavePath()), 1); // found at 115200
    EXPECT_EQ(probes(Sim(2).SlavePath()), 2); // both bauds, nothing found
}

TEST_F(DetectTest, NoPortsMeansNoInstrument) {
    // Empty, zero and not a number all have to count as no ports, even though the environment
    // names a running instrument.
    for (const char* comPort : {"", "0", "x"}) {
        SCOPED_TRACE(comPort);
        StartSimulators({VardexIIProfile()});
        // Has to follow StartSimulators, which has just written a count of 1.
        WriteClientXml({{"ComPort", comPort}});
        EXPECT_FALSE(DetectAuto());
        EXPECT_EQ(m_view.PortList(), std::vector<std::string>{"Auto"});
        // The instrument heard nothing, so the port was left out rather than tried without
        // success.
        EXPECT_TRUE(Sim().ReceivedLines().empty());
        ASSERT_FALSE(m_prompts.Boxes().empty());
        EXPECT_EQ(m_prompts.Boxes().back().text, "T69\nT76");
        EXPECT_EQ(m_prompts.Boxes().back().caption, "T101");
        EXPECT_EQ(m_prompts.Boxes().back().kind, BoxKind::Information);
        EXPECT_TRUE(Logged("No ZORVIK equipment connected to the PC"));
        EXPECT_EQ(m_view.Enabled(DetectionControl::Resource), true);
        // The next pass starts another instrument, and Sim() has to mean that one.
        m_sims.clear();
    }
}

// Another program holds ports: the box names every one of them in place of the missing
// instrument, also when another port was free and silent.
TEST_F(DetectTest, PortsHeldByAnotherProgramAreNamedInPlaceOfAMissingInstrument) {
    const struct {
        const char* name;
        bool holdSecond;
    } cases[] = {{"every port held", true}, {"one port free", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_sims.clear();
        // The second pass expects no entry for the second port. Terminal names can be used again,
        // so an entry left by the first pass could be mistaken for a new one.
        std::filesystem::remove(g_strUserFolder + "/Log/Day.log");
        // The boxes add up over the passes, so each pass checks that exactly one was added.
        const size_t boxesBefore = m_prompts.Boxes().size();
        StartSimulators({VardexIIProfile(), VardexIIProfile()});
        Sim(1).SetNoXoff(true);
        // These play the other program. They live for one pass only, so the ports are released
        // before the next pass drops the simulators.
        CSerial first;
        CSerial second;
        ASSERT_EQ(first.Open(Sim(0).SlavePath(), 0, 0, true), 0);
        if (c.holdSecond) {
            ASSERT_EQ(second.Open(Sim(1).SlavePath(), 0, 0, true), 0);
        }

        EXPECT_FALSE(DetectAuto());
        EXPECT_TRUE(Logged("port in use by another program: " + Sim(0).SlavePath()));
        // In the second case this port is free and merely silent, so it must not be reported as
        // held.
        EXPECT_EQ(Logged("port in use by another program: " + Sim(1).SlavePath()), c.holdSecond);
        EXPECT_TRUE(Logged("No ZORVIK equipment connected to the PC"));
        ASSERT_EQ(m_prompts.Boxes().size(), boxesBefore + 1);
        const ShownBox box = m_prompts.Boxes().back();
        EXPECT_EQ(box.text,
                  "Port in use by another program: " + Sim(0).SlavePath() +
                      (c.holdSecond ? "\nPort in use by another program: " + Sim(1).SlavePath()
                                    : std::string()));
        EXPECT_EQ(box.caption, "T99");
        EXPECT_EQ(box.kind, BoxKind::Error);
    }
}

TEST_F(DetectTest, BootModeAsksAndOpensTheBootWindowOnYes) {
    // The order matters, because the log is not emptied between the passes: the entry about the
    // aborted update, written on No, would still be there for a Yes pass that came later and
    // expects none.
    for (const BoxAnswer answer : {BoxAnswer::Yes, BoxAnswer::No}) {
        SCOPED_TRACE(answer == BoxAnswer::Yes ? "Yes" : "No");
        g_SerialPort.Close();
        m_sims.clear();
        StartSimulators({VardexIIBootProfile()});
        // The answer is queued beforehand because the question comes up in the middle of the
        // detection call.
        m_prompts.QueueAnswer(answer);
        const int windowsBefore = m_view.BootWindowShown();
        // Detection reports failure for both answers; Yes only opens the boot window in addition.
        EXPECT_FALSE(DetectAuto());

        const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
        EXPECT_EQ(identity.name, "BOOT-VARDEX-II");
        EXPECT_EQ(identity.modelId, 0x1A);
        EXPECT_EQ(identity.productNumber, "Recovery/VardexII.zip");
        EXPECT_EQ(identity.port, Sim().SlavePath());
        EXPECT_EQ(identity.commandType, 1);
        const ShownBox question = m_prompts.Boxes().back();
        EXPECT_EQ(question.text, "T75\nT76");
        EXPECT_EQ(question.buttons, BoxButtons::YesNo);
        EXPECT_TRUE(Logged("----------------------------\n\t\t\t\tBOOT MODE WINDOW INVOKED\n"
                           "----------------------------\nEquipment name :BOOT-VARDEX-II"));
        EXPECT_TRUE(Logged("Result from the equipment -> BOOT-VARDEX-II doesn't match the value "
                           "in the configuration file -> TV-VARDEX-II"));
        // The view counts over both passes, so only the difference belongs to this one.
        EXPECT_EQ(m_view.BootWindowShown() - windowsBefore, answer == BoxAnswer::Yes ? 1 : 0);
        EXPECT_EQ(Logged("BOOT mode update aborted by user."), answer == BoxAnswer::No);
    }
}

TEST_F(DetectTest, InvalidCommandTypeStopsTheWalk) {
    // The second entry would match the connected instrument. The empty name checked below
    // therefore shows that the walk ended at the bad first entry instead of skipping it.
    WriteText(g_strProgramFolder + "/Equipment.xml",
              EquipmentXml({Normal("OTHER", "115200", "2"), Normal("TV-VARDEX-II")}));
    StartSimulators({VardexIIProfile()});
    EXPECT_FALSE(DetectAuto());
    EXPECT_TRUE(BoxShown(355, 99, BoxKind::Error));
    EXPECT_TRUE(Logged("Invalid command type value in configuration file"));
    EXPECT_TRUE(g_pEquipmentInfo->Identity().name.empty());
}

TEST_F(DetectTest, FieldsCarryOverFromEarlierEntries) {
    // The second entry names no CmdType and no Baud: it keeps those of the first.
    WriteText(g_strProgramFolder + "/Equipment.xml",
              "<?xml "
              "version=\"1.0\"?>\n<Equipment>\n<A><Name>OTHER</Name><Baud>115200</Baud>"
              "<Command>*?MN</Command><Version>*?VR</Version><EID>*?ID</EID>"
              "<CmdType>1</CmdType><BootFlag>False</BootFlag></A>\n"
              "<B><Name>TV-VARDEX-II</Name></B>\n</Equipment>\n");
    StartSimulators({VardexIIProfile()});
    // The second entry also lacks the three queries. Reading version 3.10 with it means the first
    // entry's version query was used.
    EXPECT_TRUE(DetectAuto());
    EXPECT_EQ(g_pEquipmentInfo->Identity().version, "3.10");
}

TEST_F(DetectTest, IdWordsAndProductNumberFromTheInstrument) {
    struct Case {
        const char* idWord;
        int familyId;
        int32_t modelId;
        uint32_t capabilities;
        bool familyButtons;
    };
    // The ID word has three parts: family in decimal, capabilities and model in hexadecimal.
    // "20.0000C000.1A" gives 20, 0xC000 and 0x1A. Family 99 is not known and becomes -1, which
    // leaves the family's buttons disabled, but detection still succeeds and keeps the other two
    // parts.
    for (const Case& c :
         {Case{"20.0000C000.1A", 20, 0x1A, 0xC000, true}, Case{"99.F.3", -1, 3, 0xF, false}}) {
        SCOPED_TRACE(c.idWord);
        g_SerialPort.Close();
        m_sims.clear();
        StartSimulators({VardexIIProfile()});
        Sim().SetQueryAnswer("*?ID", c.idWord);
        // The product number comes as pairs of hexadecimal digits for its characters: 31 32 33
        // give "123", 00 ends it, and the 33 after that must not be taken in.
        Sim().SetQueryAnswer("*?RD00000009", "3132330033");
        ASSERT_TRUE(DetectAuto());
        const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
        EXPECT_EQ(identity.familyId, c.familyId);
        EXPECT_EQ(identity.modelId, c.modelId);
        EXPECT_EQ(identity.capabilities, c.capabilities);
        EXPECT_EQ(identity.productNumber, "123");
        EXPECT_EQ(m_view.Enabled(DetectionControl::AutomaticUpdate), c.familyButtons);
        EXPECT_EQ(m_view.Enabled(DetectionControl::Resource), c.familyButtons);
    }
}

// An identity answer that came but is not of its query's form fails the identity read: no
// part of it is taken for the instrument's.
TEST_F(DetectTest, AnswerOfTheWrongFormFailsTheIdentityRead) {
    // Some literals are split after the noise byte because a hexadecimal escape takes in every
    // hexadecimal digit that follows: "\x050" would be the single character 0x50. The answer with
    // no end pair holds all of "2003417" and lacks just the closing 00.
    const std::pair<const char*, const char*> answers[] = {
        {"*?MN", "TV-V"},             // cut short
        {"*?MN", "TV-VARDEX-II\x82"}, // noise after the name
        {"*?VR", ""},                 // no version
        {"*?VR", "3.1\x05"
                 "0"},                      // noise inside
        {"*?ID", "20.0FFFC0\x9e"},          // noise at the end
        {"*?ID", "TV-V"},                   // not an ID word
        {"*?RD00000009", "32303033343137"}, // no end pair
        {"*?RD00000009", "3230303\xe9"
                         "34313700"}, // noise inside
    };
    for (const auto& [query, answer] : answers) {
        SCOPED_TRACE(std::string(query) + " " + answer);
        g_SerialPort.Close();
        m_sims.clear();
        // The general failure entry is the same for all answers, so one left from the last pass
        // would hide that this pass wrote none.
        std::filesystem::remove(g_strUserFolder + "/Log/Day.log");
        StartSimulators({VardexIIProfile()});
        Sim().SetQueryAnswer(query, answer);
        // Called directly, without scan or mode check, so the changed answer first meets the
        // identity read and not the comparison with the model list.
        EXPECT_FALSE(
            m_detector.GetEquipmentDetails(Sim().SlavePath(), 115200, "*?MN", "*?ID", "*?VR", "1"));
        EXPECT_TRUE(Logged(std::string("The answer is not of the expected form for the command :") +
                           query));
        EXPECT_TRUE(Logged("Error in getting the details of the equipment"));
        // Whichever query fails, the record ends up empty, including what earlier queries of the
        // same read had answered properly.
        EXPECT_TRUE(g_pEquipmentInfo->Identity().version.empty());
        EXPECT_EQ(g_pEquipmentInfo->Identity().commandType, -1);
    }
}

TEST_F(DetectTest, FailedNameQueryShowsBoxAndRescans) {
    StartSimulators({VardexIIProfile()});
    // Scan "*", mode check "*" and name, identity read "*" and password: the name
    // is sixth.
    Sim().SetNakAtLine(6);
    EXPECT_FALSE(DetectAuto());
    EXPECT_TRUE(Logged(" Error while getting the equipment name"));
    EXPECT_TRUE(Logged("Error in getting the details of the equipment"));
    EXPECT_TRUE(BoxShown(357, 99, BoxKind::Error));
    EXPECT_EQ(m_view.Rescans(), 1);
    EXPECT_TRUE(Logged("Worker thread created to check for available ports"));
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    EXPECT_TRUE(identity.name.empty());
    EXPECT_EQ(identity.commandType, -1);
}

TEST_F(DetectTest, SilentInstrumentInModeCheckShowsBoxAndRescans) {
    StartSimulators({VardexIIProfile()});
    Sim().SetNoXoff(true);
    // Choosing the port skips the scan, so the silence is met in the mode check. From Auto the
    // scan would find nothing and the run would end with the box for a missing instrument.
    m_view.SelectPortListEntry(Sim().SlavePath());
    EXPECT_FALSE(m_detector.DetectEquipment());
    EXPECT_TRUE(BoxShown(59, 99, BoxKind::Error));
    EXPECT_EQ(m_view.Rescans(), 1);
    EXPECT_TRUE(m_view.PortList().empty()); // a chosen port is used without a scan
}

TEST_F(DetectTest, PasswordRefusedFailsTheIdentityRead) {
    StartSimulators({VardexIIProfile()});
    // Replaces the settings StartSimulators wrote, so the port count has to be given again. The
    // ampersand is escaped because values go into the XML as they are.
    WriteClientXml({{"ComPort", "1"}, {"LongPasswordCommand", "*11111&amp;"}});
    m_view.SelectPortListEntry(Sim().SlavePath());
    EXPECT_FALSE(m_detector.DetectEquipment());
    EXPECT_TRUE(Logged("Error while issuing the password command for getting the basic details "
                       "of the equipment"));
    // The log shows the refused command with its digits masked.
    EXPECT_TRUE(Logged("NAK received for the command :*#####&"));
    EXPECT_TRUE(BoxShown(357, 99, BoxKind::Error));
}

TEST_F(DetectTest, InvalidCommandTypeForTheIdentityRead) {
    StartSimulators({VardexIIProfile()});
    // The name is a marker: that it survives shows that the command type is checked before the
    // record is touched.
    g_pEquipmentInfo->ModifyIdentity([](EquipmentIdentity& identity) { identity.name = "kept"; });
    EXPECT_FALSE(
        m_detector.GetEquipmentDetails(Sim().SlavePath(), 115200, "*?MN", "*?ID", "*?VR", "01"));
    EXPECT_TRUE(BoxShown(356, 99, BoxKind::Error));
    EXPECT_TRUE(Logged("Error in getting command type in XML :01"));
    EXPECT_EQ(g_pEquipmentInfo->Identity().name, "kept");
}

TEST_F(DetectTest, DetectWorkerChecksRemindersOnlyAfterSuccess) {
    StartSimulators({VardexIIProfile()});
    int checks = 0;
    // Runs inside the worker, where both detect buttons must still be disabled; they come back
    // only after the reminder check has returned.
    const auto checkReminder = [&] {
        ++checks;
        EXPECT_EQ(m_view.Enabled(DetectionControl::Detect), false);
        EXPECT_EQ(m_view.Enabled(DetectionControl::AdvancedDetect), false);
    };
    m_view.SelectPortListEntry("Auto");
    m_detector.RunDetectWorker(checkReminder);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(m_view.Enabled(DetectionControl::Detect), true);
    EXPECT_EQ(m_view.Enabled(DetectionControl::AdvancedDetect), true);

    // The same instrument now stays silent, so the second run fails and the count must remain at
    // 1.
    Sim().SetNoXoff(true);
    g_SerialPort.Close();
    m_view.SelectPortListEntry("Auto");
    m_detector.RunDetectWorker(checkReminder);
    EXPECT_EQ(checks, 1);
}

TEST_F(DetectTest, ResetEmptiesRecordFieldsAndStatusTexts) {
    // Each value differs from its empty state (-1 for the three numbers that identify the
    // instrument, 0 for baud and capabilities), so a field the reset misses shows up.
    g_pEquipmentInfo->SetIdentity({"N", "V", "P", "123", 1, 2, 20, 115200, 0xABCu});
    m_view.SetStatusText("newer firmware");
    m_view.SetAdvancedStatusText("newer firmware");
    m_view.ShowIdentityFields({"N", "123", "V", "P"});
    m_detector.ResetIdentity();
    const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
    EXPECT_TRUE(identity.name.empty() && identity.version.empty() && identity.port.empty() &&
                identity.productNumber.empty());
    EXPECT_EQ(identity.modelId, -1);
    EXPECT_EQ(identity.commandType, -1);
    EXPECT_EQ(identity.familyId, -1);
    EXPECT_EQ(identity.baudRate, 0);
    EXPECT_EQ(identity.capabilities, 0u) << "no instrument, no capability word";
    EXPECT_FALSE(m_view.Fields().has_value());
    EXPECT_EQ(m_view.StatusText(), "");
    EXPECT_EQ(m_view.AdvancedStatusText(), "");
    EXPECT_EQ(m_view.Enabled(DetectionControl::AutomaticUpdate), false);
}

// Another program must be able to open the ports the scan tried, whether it found anything or not.
TEST_F(DetectTest, ScanLeavesNoPortHeld) {
    StartSimulators({VardexIIProfile(), VardexIIProfile()});
    Sim(1).SetNoXoff(true); // the last port tried answers nothing
    // The found pass comes first, so the second also shows that a scan drops the ports found by
    // the one before.
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "found" : "nothing found");
        Sim(0).SetNoXoff(!found);
        m_detector.ScanComPorts();
        EXPECT_EQ(m_detector.FoundPorts().empty(), !found);
        EXPECT_FALSE(g_SerialPort.IsOpen());
        for (size_t i = 0; i < 2; ++i) {
            // Probing asks as another program would; a descriptor still held on either terminal
            // would make the port unavailable.
            EXPECT_EQ(CSerial::ProbePort(Sim(i).SlavePath()), PortProbe::Available) << i;
        }
    }
}

// The capability word tells the plan checks which options the instrument has: it must be the
// detected instrument's own, or empty when its ID word could not be read.
TEST_F(DetectTest, CapabilityWordComesFromTheDetectedInstrumentOnly) {
    // Both ways into the identity read are tried, since each has to replace the word of an earlier
    // detection.
    const std::pair<const char*, std::function<bool()>> reads[] = {
        {"detection", [this] { return DetectAuto(); }},
        {"identity read of another window",
         [this] {
             return m_detector.GetEquipmentDetails(Sim().SlavePath(), 115200, "*?MN", "*?ID",
                                                   "*?VR", "1");
         }},
    };
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        g_SerialPort.Close();
        m_sims.clear();
        std::filesystem::remove(g_strUserFolder + "/Log/Day.log");
        StartSimulators({VardexIIProfile()});
        // Fills in a real capability word first; without it the 0 expected later could just be the
        // initial value.
        ASSERT_TRUE(DetectAuto());
        ASSERT_EQ(g_pEquipmentInfo->Identity().capabilities, 0x0FFFC003u);

        Sim().SetRefusedLine("*?ID");
        // Only the capability word is lost when the ID query is refused; the read itself succeeds.
        EXPECT_TRUE(read()) << "an unreadable ID word does not fail the identity read";
        EXPECT_EQ(g_pEquipmentInfo->Identity().capabilities, 0u);
        EXPECT_TRUE(Logged(" Error while getting the equipment ID details"));
        EXPECT_TRUE(
            Logged("No capability word from the equipment : no option is taken as present"));
    }
    // An instrument in BOOT mode sends no ID word at all.
    g_SerialPort.Close();
    m_sims.clear();
    StartSimulators({VardexIIProfile()});
    ASSERT_TRUE(DetectAuto());
    // The same instrument on the same port changes to BOOT mode, so a word left in the record
    // could only come from the detection just before.
    Sim().SetProfile(VardexIIBootProfile());
    // Detection will ask about the boot window, and this answers it.
    m_prompts.QueueAnswer(BoxAnswer::No);
    EXPECT_FALSE(DetectAuto());
    EXPECT_EQ(g_pEquipmentInfo->Identity().name, "BOOT-VARDEX-II");
    EXPECT_EQ(g_pEquipmentInfo->Identity().capabilities, 0u);
}

TEST_F(DetectTest, StopRequestEndsTheScanQuickly) {
    StartSimulators({VardexIIProfile(), VardexIIProfile(), VardexIIProfile()});
    for (size_t i = 0; i < 3; ++i) {
        Sim(i).SetNoXoff(true);
    }
    // The waits have to be long enough for a stop to matter: 21 reads of 150 ms are 3150 ms for
    // one port and about 9.5 s for the three.
    SetLinkTiming(LinkTiming{}); // real waits: 21 reads of 150 ms per port
    std::stop_source stop;
    std::chrono::steady_clock::time_point stoppedAt;
    std::jthread stopper([&] {
        // The scan waits on the first port.
        EXPECT_TRUE(Sim(0).WaitForLines(1, kEventBoundMs));
        stoppedAt = std::chrono::steady_clock::now();
        stop.request_stop();
    });
    {
        // Makes the token the current stop request for this scope only, so the scan is run inside
        // it.
        ScopedJobStop current(stop.get_token());
        m_detector.ScanComPorts();
    }
    // Joined before stoppedAt is read, since the other thread writes it.
    stopper.join();
    // Unstopped, the scan would wait out over three seconds at each of the ports.
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, std::chrono::milliseconds(1000));
    EXPECT_EQ(m_view.PortList(), std::vector<std::string>{"Auto"});
    EXPECT_FALSE(m_detector.IsScanning());
    EXPECT_FALSE(g_SerialPort.IsOpen());
}

// The Advanced-utilities window as its detection sees it: only the end of the detection proper
// counts here.
class AdvancedDetectionView : public SilentDetectionViewOf<IBrantixDetectionView> {
public:
    void EnablePlanTransferButtons(bool) override {}
    void DetectionEnded() override { ended = true; }

    // Atomic, so the job may report from another thread than the one that reads it.
    std::atomic<bool> ended{false};
};

// The server may keep the check waiting: by then the window has been told that the detection has
// ended, and the link is free for the other jobs.
TEST_F(DetectTest, TheAdvancedDetectionFreesTheLinkBeforeItAsksTheServer) {
    StartSimulators({VardexIIProfile()});
    // Entry 5 is the address the update check hands to the query below.
    WriteText(g_strProgramFolder + "/Server.xml", ConfigText("Server", {{"5", "/Check"}}));
    auto view = std::make_shared<AdvancedDetectionView>();
    bool linkFree = false;
    bool endedBefore = false;
    int queries = 0;
    BrantixDetectJob job(
        view, "Auto",
        [&](const std::string& servlet, const std::string& version, const std::string&) {
            ++queries;
            EXPECT_EQ(servlet, "/Check");
            endedBefore = view->ended;
            // The acquired link is a temporary and is dropped at the end of the statement, so the
            // test itself does not hold on to it.
            linkFree = static_cast<bool>(LinkSession::Instance().TryAcquire("other job"));
            EXPECT_EQ(version, "3.10");
            return std::string("NOTAVAILABLE");
        });
    ASSERT_EQ(job.UsesLink(), LinkUse::WaitForLink);
    EXPECT_EQ(ExecuteJob(job, {}, SilentProgress()), JobOutcome::Completed);
    EXPECT_TRUE(job.Detected());
    EXPECT_EQ(queries, 1);
    EXPECT_TRUE(endedBefore);
    EXPECT_TRUE(linkFree);
    EXPECT_TRUE(Logged("Server reports your equipment is up-to date"));
}

// Two instruments of different families; the record points at the second. Another program holds
// the first, and each window is asked to detect there: the probe ends with the port's reason, and
// nothing is opened or said at the second port, whose instrument the record named.
TEST_F(DetectTest, AHeldPortEndsTheProbeAndNoOtherPortIsOpenedInEitherWindow) {
    WriteText(g_strProgramFolder + "/Equipment.xml",
              EquipmentXml({Normal("TV-VARDEX-II"), Normal("TV-VARDEX-HD")}));
    for (const bool advanced : {false, true}) {
        SCOPED_TRACE(advanced ? "Advanced utilities" : "main window");
        // No need to close the port first: each pass ends with it closed, as the last check below
        // makes sure.
        m_sims.clear();
        StartSimulators({VardexHDProfile(), VardexIIProfile()});
        const std::string held = Sim(0).SlavePath();
        const std::string recorded = Sim(1).SlavePath();
        m_view.SelectPortListEntry(recorded);
        // Detects at the second port and leaves it open and recorded, which is the state that
        // could tempt the next detection to go there.
        ASSERT_TRUE(m_detector.DetectEquipment());
        ASSERT_EQ(g_pEquipmentInfo->Identity().port, recorded);
        CSerial otherProgram;
        ASSERT_EQ(otherProgram.Open(held, 0, 0, true), SerialResult::Success);
        // Forgets the lines of that first detection, so anything received later comes from the
        // probe under test.
        Sim(1).ClearRecords();
        // The port left open by detection must be closed by the end. If the terminal has two
        // descriptors now, one of them the port's, the expected count afterwards is 1.
        const int descriptorsAtRecordedPort = DescriptorsOn(recorded) - 1; // g_SerialPort's
        std::filesystem::remove(g_strUserFolder + "/Log/Day.log");
        const size_t boxesBefore = m_prompts.Boxes().size();

        if (advanced) {
            auto view = std::make_shared<AdvancedDetectionView>();
            BrantixDetectJob job(view, held, {});
            // Completed says only that the job ran to its end; whether an instrument was found is
            // told by Detected().
            EXPECT_EQ(ExecuteJob(job, {}, SilentProgress()), JobOutcome::Completed);
            EXPECT_FALSE(job.Detected());
        } else {
            m_view.SelectPortListEntry(held);
            EXPECT_FALSE(m_detector.DetectEquipment());
        }

        // One box only: the reason is given once, with no second box about a missing instrument.
        ASSERT_EQ(m_prompts.Boxes().size(), boxesBefore + 1);
        EXPECT_EQ(m_prompts.Boxes().back().text, "Port in use by another program: " + held);
        EXPECT_EQ(m_prompts.Boxes().back().caption, "T99");
        EXPECT_EQ(m_prompts.Boxes().back().kind, BoxKind::Error);
        EXPECT_TRUE(
            LoggedStartingWith("The serial port " + held + " is in use by another program"));
        EXPECT_FALSE(Logged("TV-VARDEX-IIequipment detected at port : " + held));
        EXPECT_FALSE(Logged("TV-VARDEX-II is in Normal mode"));
        // The record is emptied although its instrument is still connected, since the probe was
        // for another port.
        EXPECT_TRUE(g_pEquipmentInfo->Identity().name.empty());
        EXPECT_TRUE(g_pEquipmentInfo->Identity().port.empty());
        EXPECT_TRUE(Sim(1).ReceivedLines().empty()) << "the recorded port was spoken to";
        EXPECT_TRUE(Sim(0).ReceivedLines().empty());
        EXPECT_EQ(DescriptorsOn(recorded), descriptorsAtRecordedPort);
        EXPECT_FALSE(g_SerialPort.IsOpen());
    }
}

} // namespace
