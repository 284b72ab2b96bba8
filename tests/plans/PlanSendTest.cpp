/*
 * Checks how plans are sent to the instrument: the name it gets, the split into blocks, the target
 * folder, the temporary file and the limits on names. A test adds plans to m_store, passes their
 * rows to SendPlans with name, band and protection, and then reads from the simulator what
 * arrived. UploadPlanFile is also tested alone with a file of plain bytes. The simulator keeps its
 * records between sends, so loops clear them before each pass that counts files or lines.
 */
#include "PlanSimFixture.h"

#include "plans/PlanSend.h"

#include <cstdio>
#include <filesystem>

namespace {

TEST(PlanSendNames, InstrumentNameIsTheFirstNonEmptyDottedPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"PLAN7.1", "PLAN7"}, {"  PLAN7  ", "PLAN7"}, {".X.Y", "X"}, {"..Z", "Z"},
        {"A.B.C.D", "A"},     {"...D", ""},           {"", ""},
    };
    // Blanks around the name go, and empty parts are passed over up to the third: "..Z" still
    // gives Z, while "...D" gives an empty name because D is the fourth part.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(InstrumentPlanName(name), expected) << name;
}

class PlanSend : public PlanSimFixture {
protected:
    // Returns the row that SendPlans needs to find the plan. Channels of a "TER" plan lie 8000
    // apart, starting at 474000; for another band they differ in their label alone.
    int AddPlan(const std::string& band, const std::string& tag, int channels) {
        const int row = m_store.NewPlan();
        m_store.Record(row).m_strBand = band;
        m_store.SetProtection(row, tag);
        for (int i = 0; i < channels; ++i)
            m_store.AddChannel(
                row, i,
                band == "TER"
                    ? MakeChannel("CH" + std::to_string(i) + "(474.00)",
                                  std::to_string(474000 + 8000 * i), "476.75")
                    : MakeChannel("S" + std::to_string(i) + "(11250.25)", "11250250", "11250.25"));
        return row;
    }
    std::string WriteFile(size_t size) {
        std::string bytes;
        // The values repeat after 256 bytes at the earliest, as 7 and 256 share no factor. Blocks
        // of the sizes used here therefore all differ, and a lost or swapped block shows up in the
        // comparison.
        for (size_t i = 0; i < size; ++i)
            bytes += static_cast<char>(i * 7 + 3);
        WriteText(PathOf("plan.bin"), bytes);
        return bytes;
    }
    static std::string Header(size_t size, const std::string& code, const std::string& name) {
        char length[16];
        // The length is written as eight hexadecimal digits with leading zeros: 101 bytes sent as
        // PLAN7 to folder 02 give "*FL00000065", then "32", then "02PLAN7".
        std::snprintf(length, sizeof length, "%08zx", size);
        return "*FL" + std::string(length) + "32" + code + name;
    }
};

// 100 bytes go as two full blocks; 101 as two and a last block with one byte and its checksum.
TEST_F(PlanSend, BlocksFollowTheFileLength) {
    InstrumentSimulator& sim = StartInstrument();
    for (const size_t size : {100u, 101u, 49u}) {
        SCOPED_TRACE(size);
        sim.ClearRecords();
        const std::string bytes = WriteFile(size);
        ASSERT_TRUE(UploadPlanFile("02", "PLAN7", PathOf("plan.bin")));
        const std::vector<SimReceivedFile> files = sim.ReceivedFiles();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(files[0].complete);
        // Adding 49 rounds the division up: 100 gives 149 / 50 = 2, 101 gives 150 / 50 = 3 and 49
        // gives 98 / 50 = 1.
        EXPECT_EQ(files[0].blocks, static_cast<int>((size + 49) / 50));
        EXPECT_EQ(files[0].data, bytes);
        EXPECT_EQ(sim.ReceivedLines().front(), Header(size, "02", "PLAN7"));
    }
}

TEST_F(PlanSend, EachPlanGoesToItsFolderAndItsTemporaryFileIsDeleted) {
    InstrumentSimulator& sim = StartInstrument();
    const int ter = AddPlan("TER", "PROT", 2);
    const int sat = AddPlan("SAT", "MOD", 1);
    // The images are built before the send, so that the bytes on the instrument are compared with
    // the plans as they stood then.
    const std::string terImage = *m_store.BuildPlanImage(ter, true);
    const std::string satImage = *m_store.BuildPlanImage(sat, true);
    ASSERT_TRUE(SendPlans(m_store, {{ter, "TPLAN.1", "TER", "PROT"}, {sat, "SPLAN", "SAT", "MOD"}}))
        << WholeLog();
    // "TPLAN.1" arrives as TPLAN, the part before the dot, while the message below keeps the full
    // name.
    EXPECT_EQ(sim.FileContent("01", "TPLAN"), terImage);
    EXPECT_EQ(sim.FileContent("05", "SPLAN"), satImage);
    EXPECT_TRUE(m_messages.Contains("T481TPLAN.1.CAN\n"));
    EXPECT_TRUE(Logged("Successfully sent the Plan : SPLAN.CAN"));
    EXPECT_FALSE(std::filesystem::exists(PlanStore::SendImagePath()));
}

TEST_F(PlanSend, NakAtABlockEndsTheRunAndKeepsTheTemporaryFile) {
    InstrumentSimulator& sim = StartInstrument();
    // Three channels make 8 + 3 * 26 = 86 bytes and so need two blocks; a plan with one channel
    // would fit into a single block and never reach the refused one.
    const int first = AddPlan("TER", "MOD", 3);
    const int second = AddPlan("TER", "MOD", 1);
    sim.SetNakAtBlock(2);
    EXPECT_FALSE(SendPlans(m_store, {{first, "ONE", "TER", "MOD"}, {second, "TWO", "TER", "MOD"}}));
    EXPECT_TRUE(std::filesystem::exists(PlanStore::SendImagePath()));
    // No line may name the second plan, not even a header, which shows that the run ended with the
    // first.
    for (const std::string& line : sim.ReceivedLines())
        EXPECT_EQ(line.find("TWO"), std::string::npos) << line;
    EXPECT_FALSE(sim.FileContent("02", "ONE").has_value());
}

TEST_F(PlanSend, NamesTheInstrumentCannotTakeAreRefusedBeforeTheWire) {
    // Family, name, box.
    const std::tuple<int, std::string, std::string> cases[] = {
        {60, "TWELVECHARSX", "T645"},
        {10, "THIRTEENCHARS", "T597"},
        {20, "NAME\rX", ""},
        {99, "NAME", ""},
    };
    InstrumentSimulator& sim = StartInstrument();
    const int plan = AddPlan("TER", "PROT", 1);
    for (const auto& [family, name, box] : cases) {
        SCOPED_TRACE(name);
        sim.ClearRecords();
        // The init-capture copies the value, because C++17 does not let a lambda capture a
        // structured binding by its name.
        g_pEquipmentInfo->ModifyIdentity(
            [familyId = family](EquipmentIdentity& id) { id.familyId = familyId; });
        // Boxes pile up over the cases, so the count is taken first and exactly one more is
        // expected.
        const size_t boxesBefore = m_prompts.Boxes().size();
        EXPECT_FALSE(SendPlans(m_store, {{plan, name, "TER", "PROT"}}));
        EXPECT_TRUE(sim.ReceivedLines().empty());
        if (!box.empty()) {
            ASSERT_EQ(m_prompts.Boxes().size(), boxesBefore + 1);
            EXPECT_EQ(m_prompts.Boxes().back().text, box);
        }
    }
    EXPECT_TRUE(m_messages.Contains("T482NAME\rX.CAN\n"));
    EXPECT_TRUE(Logged("Invalid Equipment family type"));
    EXPECT_TRUE(Logged("Plan name too long(Max. is 8 characters"));
    EXPECT_TRUE(Logged("Plan name too long(Max. is 12 characters"));
}

// A name's length is what it takes on the wire, one byte per character, not its UTF-8 bytes.
TEST_F(PlanSend, NamesAreCountedAsTheInstrumentCountsThem) {
    const std::string ete = "\xC3\xA9t\xC3\xA9"; // "été": three characters, five UTF-8 bytes
    // The literal is split because a hexadecimal escape takes in all hexadecimal digits that
    // follow, and the "a" would become part of it.
    const std::string senal = "Se\xC3\xB1"
                              "al"; // "Señal"
    const struct {
        int family;
        std::string name;
        bool sent;
    } cases[] = {
        {20, ete + ete + ete + ete, true},        // twelve characters
        {10, ete + ete + ete + ete + "X", false}, // thirteen
        {60, senal + "123", true},                // eight
        {60, senal + "1234", false},              // nine
    };
    // Counting UTF-8 bytes would refuse both names that have to pass: four times "été" is 20 bytes
    // but 12 characters, and "Señal123" is 9 bytes but 8 characters. One more character puts
    // either name over its family's limit.
    InstrumentSimulator& sim = StartInstrument();
    const int plan = AddPlan("TER", "PROT", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearRecords();
        g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& id) { id.familyId = c.family; });
        EXPECT_EQ(SendPlans(m_store, {{plan, c.name, "TER", "PROT"}}), c.sent);
        EXPECT_EQ(sim.ReceivedFiles().size(), c.sent ? 1u : 0u);
    }
}

// Twelve is still allowed, so the limit is inclusive; the thirteen characters refused above mark
// its other side.
TEST_F(PlanSend, TwelveCharactersFitTheFirstFamilies) {
    InstrumentSimulator& sim = StartInstrument();
    const int plan = AddPlan("TER", "PROT", 1);
    for (const int family : {10, 20}) {
        g_pEquipmentInfo->ModifyIdentity(
            [familyId = family](EquipmentIdentity& id) { id.familyId = familyId; });
        EXPECT_TRUE(SendPlans(m_store, {{plan, "TWELVECHARSX", "TER", "PROT"}})) << family;
    }
    EXPECT_TRUE(sim.FileContent("01", "TWELVECHARSX").has_value());
}

} // namespace
