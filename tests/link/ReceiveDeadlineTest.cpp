// An instrument that sends one byte now and then keeps every read short of the stall time: only
// the receive's overall deadline ends it.
#include "ProtocolSimFixture.h"

#include "core/AppFlags.h"
#include "link/EquipmentCommands.h"

#include <chrono>
#include <filesystem>
#include <numeric>

namespace {

using Clock = std::chrono::steady_clock;

class ReceiveDeadlineTest : public TransferSimFixture {};

} // namespace

TEST_F(ReceiveDeadlineTest, ASlowDripEndsAtTheDeadlineOfTheDeclaredLength) {
    InstrumentSimulator& sim = StartSimulator();
    const std::string content(200, 'c');
    sim.AddInstrumentFile("05", "logo.bmp", content);
    CEquipmentCommands().OpenPort(g_pEquipmentInfo->Identity().port);
    // After the header, one byte at a time, each well within the stall time of the one before.
    std::vector<size_t> cuts(200);
    std::iota(cuts.begin(), cuts.end(), size_t{12});
    const LinkTiming timing = CurrentLinkTiming();
    sim.SetFrameSplit(cuts, timing.receiveStallMs / 3);

    // The deadline: four stall times and four times the frame at 9600 baud, scaled like the
    // table.
    const auto frameBytes = static_cast<int64_t>(11 + content.size() + 4);
    const std::chrono::milliseconds deadline{4 * timing.receiveStallMs +
                                             frameBytes * 4000 / 960 * timing.scalePercent / 100};
    const auto start = Clock::now();
    EXPECT_EQ(CEquipmentCommands().ReceiveFile("logo.bmp", "05", "B"), "ReceiveError");
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, deadline);
    // Without the deadline the drip would take 200 gaps of a third of the stall time, over eight
    // times the deadline.
    EXPECT_LT(elapsed, 2 * deadline);
    const std::string target = g_strUserFolder + "/GetResource/logo.bmp";
    EXPECT_TRUE(
        Logged("The file from the equipment did not arrive within its time limit : " + target));
    EXPECT_TRUE(Logged("Error while receiving data from the equipment : " + target));
    EXPECT_FALSE(std::filesystem::exists(target));
}
