/*
 * Checks which plans may be sent to an instrument, judged by the ID word it reports.
 * ParseEquipmentId puts the family, capability bits and model into the global equipment record,
 * and the compatibility functions read that record; for one standard they also query the
 * instrument over the serial port. Most plan tests start a simulated instrument, build a
 * one-channel plan and call WriteSendImage, which runs the checks and leaves no image file when
 * one refuses. Saving to an ordinary file skips the checks.
 */
#include "PlanTestFixture.h"

#include "link/EquipmentCommands.h"
#include "link/EquipmentId.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "plans/Compatibility.h"
#include "support/InstrumentSimulator.h"
#include "support/SimulatorTiming.h"

#include <filesystem>

namespace {

// Start of the log line written when the capability bits are tested; the bits follow as a signed
// decimal number. The tests compare the complete line, so the spelling has to match the logged
// text.
constexpr const char* kCapabilityLine =
    "channel plan eqipment id before equipment compatibiltity checking:";

} // namespace

// The instrument's ID word: family, capability bits and model id.
std::string IdWord(const std::string& family, const std::string& bits, const std::string& model) {
    // IdWord(\"10\", \"00000003\", \"1\") gives \"10.00000003.1\". The middle field is
    // hexadecimal.
    return family + "." + bits + "." + model;
}

class Compatibility : public PlanTestFixture {
protected:
    void SetUp() override {
        PlanTestFixture::SetUp();
        SetLinkTiming(TimingForSimulator(20));
    }

    // The port is closed while the simulator at its other end still exists, and the base fixture
    // is torn down last.
    void TearDown() override {
        g_SerialPort.Close();
        m_sim.reset();
        PlanTestFixture::TearDown();
    }

    // An instrument whose ID word ("family.capabilities.model") sets the record.
    InstrumentSimulator& StartInstrument(const std::string& idWord) {
        // Starting another instrument replaces the previous simulator. A test that has used the
        // serial port should close it first, as the ISDB-T loop does, so that the next query opens
        // the new simulator's path.
        SimProfile profile = VardexHDProfile();
        profile.idWord = idWord;
        m_sim = std::make_unique<InstrumentSimulator>(profile);
        EXPECT_TRUE(m_sim->IsRunning());
        m_sim->SetXonIntervalMs(10);
        g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
            identity.port = m_sim->SlavePath();
            identity.baudRate = profile.baud;
            identity.commandType = profile.commandType;
        });
        // Fills in the family, capabilities and model without a query, so the simulator has
        // received no lines when the test begins.
        ParseEquipmentId(idWord);
        return *m_sim;
    }

    // A plan of one channel with one setting; the plan default can be set by the caller.
    void MakePlan(const std::string& band, ChannelSetting setting, const std::string& text,
                  const std::string& videoKhz = "474000") {
        // Clearing first guarantees that the new plan has index 0, the index used throughout these
        // tests. Passing an empty text leaves the setting unset, which suits tests concerned only
        // with band or frequency.
        m_store.ClearAllPlans();
        m_store.NewPlan();
        m_store.Record(0).m_strBand = band;
        PlanChannel channel = MakeChannel("CH(474.00)", videoKhz, "476.75");
        channel.Setting(setting) = text;
        m_store.AddChannel(0, 0, channel);
    }

    static bool SentImageExists() { return std::filesystem::exists(PlanStore::SendImagePath()); }

    std::unique_ptr<InstrumentSimulator> m_sim;
};

// The capability bits stay the same in all rows, so the answers differ by family and model alone:
// PAL is refused for family 10 model 1 but allowed for model 0. No instrument is needed, since
// parsing the ID word already sets the record that is consulted.
TEST_F(Compatibility, ModelsRefuseTheirOptionWords) {
    // Family, capability bits and model id of the ID word.
    const struct {
        const char* family;
        const char* model;
        const char* option;
        bool allowed;
    } table[] = {
        {"10", "0", "8PSK CONSTEL", false},
        {"10", "0", "PAL", true},
        {"10", "1", "PAL", false},
        {"10", "1", "SECAM", false},
        {"10", "1", "9/10 CODE RATE", false},
        {"10", "1", "NTSC M", true},
        {"20", "1", "PAL", false},
        {"20", "2", "SECAM", false},
        {"20", "2", "4K CARRIERS", true},
        {"20", "0", "PAL", true},
        {"20", "0", "4K CARRIERS", true},
        {"60", "1", "PAL", true},
        {"60", "0", "8PSK CONSTEL", true},
    };
    for (const auto& row : table) {
        const std::string idWord = IdWord(row.family, "00000003", row.model);
        ParseEquipmentId(idWord);
        EXPECT_EQ(IsOptionAllowedForModel(row.option), row.allowed) << idWord << " " << row.option;
    }
}

// The stored value is \"PAL BG\" while the model's refusal concerns PAL, so the variant letters do
// not get it past the check. The same instrument then accepts NTSC M, which shows that the refusal
// came from the colour system.
TEST_F(Compatibility, SendingRefusesAColourSystemTheModelLacks) {
    StartInstrument(IdWord("10", "00000003", "1"));
    MakePlan("TER", ChannelSetting::System, "PAL BG");
    EXPECT_FALSE(m_store.WriteSendImage(0));
    EXPECT_FALSE(SentImageExists());
    EXPECT_TRUE(m_messages.Contains("T521\n"));
    ASSERT_EQ(m_prompts.Boxes().size(), 1u);
    EXPECT_EQ(m_prompts.Boxes()[0].text, "T521");
    EXPECT_EQ(m_prompts.Boxes()[0].caption, "T99");
    EXPECT_EQ(m_prompts.Boxes()[0].kind, BoxKind::Error);
    EXPECT_TRUE(Logged("PAL BG is not compatible with this equipment model"));

    MakePlan("TER", ChannelSetting::System, "NTSC M");
    EXPECT_TRUE(m_store.WriteSendImage(0));
    EXPECT_TRUE(SentImageExists());
}

TEST_F(Compatibility, TheSentImageIsTheSavedImageWhenEverythingPasses) {
    StartInstrument(IdWord("20", "00000003", "0"));
    MakePlan("TER", ChannelSetting::System, "PAL DK");
    m_store.Record(0).m_channels[0].Setting(ChannelSetting::Carriers) = "4K CARRIERS";
    ASSERT_TRUE(m_store.WriteSendImage(0));
    ASSERT_TRUE(m_store.SavePlanFileTo(0, PathOf("saved.CAN")));
    // Equal contents prove that the checks only decide whether to write and do not alter what is
    // written.
    EXPECT_EQ(ReadText(PlanStore::SendImagePath()), ReadText(PathOf("saved.CAN")));
    EXPECT_TRUE(m_prompts.Boxes().empty());
    // The bits 00000003 appear in the log as the decimal 3.
    EXPECT_TRUE(Logged(std::string(kCapabilityLine) + "3"));
}

// Each standard is tried with no capability bits and then with its own bit alone, so testing the
// wrong bit would fail the second half. 8-VSB has no success line, hence the null pointer, and
// DVB-T2 shows plain English where the others show a numbered text.
TEST_F(Compatibility, EachStandardHasItsBitItsRefusalAndItsSuccessLine) {
    const struct {
        const char* type;
        int bit;
        const char* shown;
        const char* refused;
        const char* accepted;
    } table[] = {
        {"DVB-S", 16, "T517", "DVB-S is not compatible with this equipment model",
         "DVB-S compatibility with equipment success"},
        {"DVB-C", 17, "T516", "DVB-C is not compatible with this equipment model",
         "DVB-C compatibility with equipment success"},
        {"DVB-T/H", 18, "T519", "DVB-T/H is not compatible with this equipment model",
         "DVB-T/H is  compatibl with this equipment model"},
        {"8-VSB", 25, "T537", "8VSB is not compatible with this equipment model", nullptr},
        {"ITU J.83B", 26, "T520", "ITU-J.83-B is not compatible with this equipment model",
         "ITU-J compatibility with equipment success"},
        {"DSS", 27, "T515", "DSS is not compatible with this equipment model",
         "DSS compatibility with equipment success"},
        {"DVB-S2", 29, "T518", "DVB-S2 is not compatible with this equipment model",
         "DVB-S2 compatibility with equipment success"},
        {"DVB-T2", 30, "DVB-T2 is not compatible with this equipment model",
         "DVB-T2 is not compatible with this equipment model",
         "DVB-T2 compatibility with equipment success"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.type);
        g_pEquipmentInfo->ModifyIdentity(
            [](EquipmentIdentity& identity) { identity.capabilities = 0; });
        EXPECT_FALSE(CheckStandardCompatible(row.type, true));
        EXPECT_EQ(m_prompts.Boxes().back().text, row.shown);
        EXPECT_TRUE(m_messages.Contains(std::string(row.shown) + "\n"));
        EXPECT_TRUE(Logged(row.refused));

        g_pEquipmentInfo->ModifyIdentity(
            [&](EquipmentIdentity& identity) { identity.capabilities = 1u << row.bit; });
        const size_t logLength = LogEntries().size();
        EXPECT_TRUE(CheckStandardCompatible(row.type, true));
        const std::vector<std::string> log = LogEntries();
        // A passing check logs the capability line and then the success line, two in all, or one
        // where the table has no success text. For DVB-S the first ends in 1 << 16 = 65536.
        ASSERT_EQ(log.size(), logLength + (row.accepted ? 2 : 1));
        EXPECT_EQ(log[logLength], kCapabilityLine + std::to_string(1 << row.bit));
        if (row.accepted) {
            EXPECT_EQ(log.back(), row.accepted);
        }
        EXPECT_TRUE(CheckStandardCompatible(row.type, false));
    }
    // The record still holds only bit 30 from the last row, so ANALOG passes without a capability
    // bit of its own.
    EXPECT_TRUE(CheckStandardCompatible("ANALOG", true));
}

// Bit 31 of the ID word only says that there is an extension word to ask for; the answer decides.
// 00000004 has bit 2 set and is allowed, while 0000000B is binary 1011, with bit 2 clear, and is
// refused. An error or an empty answer also refuses. With bit 31 clear the instrument is not
// asked, even though an answer is ready.
TEST_F(Compatibility, IsdbTAsksTheExtensionWordWhenBitThirtyOneIsSet) {
    const struct {
        const char* idWord;
        std::optional<std::string> answer; // none: no answer is set (the query answers empty)
        bool allowed;
        bool asked;
    } table[] = {
        {"60.80000003.0", "IDEXT=00000004", true, true},
        {"60.80000003.0", "IDEXT=0000000B", false, true},
        {"60.80000003.0", "ERR", false, true},
        {"60.80000003.0", std::nullopt, false, true},
        {"60.00000003.0", "IDEXT=00000004", false, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.answer.value_or("(none)"));
        InstrumentSimulator& sim = StartInstrument(row.idWord);
        if (row.answer) {
            sim.SetQueryAnswer("*?IDEXT", *row.answer);
        }
        EXPECT_EQ(CheckInstrumentCapability(31), row.allowed);
        const std::vector<std::string> lines = sim.ReceivedLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "*?IDEXT"), row.asked ? 1 : 0);
        g_SerialPort.Close();
    }
    // 0x80000003 printed as a signed 32-bit number: -2147483648 + 3 = -2147483645.
    EXPECT_TRUE(Logged(std::string(kCapabilityLine) + "-2147483645"));

    StartInstrument(IdWord("60", "80000003", "0")).SetQueryAnswer("*?IDEXT", "IDEXT=00000000");
    EXPECT_FALSE(CheckStandardCompatible("ISDB-T", true));
    const std::string english = "ISDB-T is not compatible with this equipment model";
    EXPECT_EQ(m_prompts.Boxes().back().text, english);
    EXPECT_TRUE(m_messages.Contains(english + "\n"));
    EXPECT_TRUE(Logged(english));
}

// Frequencies are in kHz and the limit itself is excluded: 865999 passes and 866000 does not.
TEST_F(Compatibility, SomeModelsStopAtEightHundredAndSixtySixMegahertz) {
    StartInstrument(IdWord("20", "00000003", "4"));
    EXPECT_TRUE(IsTerrestrialFrequencyAllowed(865999));
    EXPECT_FALSE(IsTerrestrialFrequencyAllowed(866000));
    MakePlan("TER", ChannelSetting::Type, "", "865999");
    EXPECT_TRUE(m_store.WriteSendImage(0));
    MakePlan("TER", ChannelSetting::Type, "", "866000");
    // The accepted plan above left an image behind. Removing it makes the following check show
    // that the refused plan wrote none.
    std::filesystem::remove(PlanStore::SendImagePath());
    EXPECT_FALSE(m_store.WriteSendImage(0));
    EXPECT_FALSE(SentImageExists());
    EXPECT_TRUE(m_messages.Contains("T538866000\n"));
    EXPECT_EQ(m_prompts.Boxes().back().text, "T538866000");
    EXPECT_TRUE(Logged("Frequency not compatible with this equipment : 866000"));
    // Satellite plans have no limit.
    MakePlan("SAT", ChannelSetting::Type, "", "11250000");
    EXPECT_TRUE(m_store.WriteSendImage(0));

    // Same model number in family 60: 900000 is allowed, so the limit depends on the family as
    // well as the model.
    ParseEquipmentId("60.00000003.4");
    EXPECT_TRUE(IsTerrestrialFrequencyAllowed(900000));
}

// The channel carries the same unsupported type as the header, so checking it too would add a
// second box and message. Exactly one of each shows that the refused header ended the work.
TEST_F(Compatibility, ARefusedDefaultStopsThePlanBeforeAnyChannel) {
    StartInstrument(IdWord("60", "00000003", "0"));
    MakePlan("TER", ChannelSetting::Type, "DVB-C", "900000");
    m_store.Record(0).m_strHeaderType = "DVB-C";
    EXPECT_FALSE(m_store.WriteSendImage(0));
    EXPECT_FALSE(SentImageExists());
    ASSERT_EQ(m_prompts.Boxes().size(), 1u);
    EXPECT_EQ(m_prompts.Boxes()[0].text, "T516");
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"T516\n"});
}

// The instrument has no capability bits and is a model that refuses PAL, so the header, type and
// system would each be refused on sending. The save still succeeds, with no query, no capability
// line and no box.
TEST_F(Compatibility, SavingToAFileTestsNothing) {
    InstrumentSimulator& sim = StartInstrument(IdWord("10", "00000000", "1"));
    MakePlan("TER", ChannelSetting::Type, "DVB-T2", "900000");
    m_store.Record(0).m_channels[0].Setting(ChannelSetting::System) = "PAL BG";
    m_store.Record(0).m_strHeaderType = "ISDB-T";
    EXPECT_TRUE(m_store.SavePlanFileTo(0, PathOf("file.CAN")));
    EXPECT_TRUE(sim.ReceivedLines().empty());
    EXPECT_FALSE(LoggedStartingWith(kCapabilityLine));
    EXPECT_TRUE(m_prompts.Boxes().empty());
}

// A band mismatch does not stop the sending. Bits 00000002 lack bit 0, which the 00000003 used
// elsewhere has, and the SAT plan goes out with 0 in the third byte of the image, where the plan
// kind is stored.
TEST_F(Compatibility, APlanBandTheInstrumentLacksIsSentWithKindZero) {
    StartInstrument(IdWord("60", "00000002", "0")); // terrestrial only
    MakePlan("SAT", ChannelSetting::Type, "");
    EXPECT_TRUE(m_store.WriteSendImage(0));
    const std::string image = ReadText(PlanStore::SendImagePath());
    ASSERT_GE(image.size(), 3u);
    EXPECT_EQ(image[2], 0);
    EXPECT_TRUE(Logged("Equipment has no SAT plan capability: plan kind written as 0"));
}
