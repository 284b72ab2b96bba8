// Not a test. A plan of 65,535 channels loaded on the plan page from files in four orders, then
// shown (ShowPlan, as a click on the plan does) twice, each beside a reference from the same run:
// the same channels sorted with std::stable_sort and their labels put into a bare QListWidget.
// Goal: under one second for every order.
#include "WindowBench.h"
#include "core/EquipmentInfo.h"
#include "plans/ChannelEdit.h"
#include "plans/PlanStore.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFolders.h"
#include "ui/advanced/ChannelList.h"
#include "ui/advanced/ChannelPlanEditorPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kChannels = 65535;
constexpr double kGoalSeconds = 1.0;

// The label carries the channel's position in the given list, not its rank by frequency. The
// settings stay at their defaults.
std::vector<PlanChannel> Channels(const std::vector<int64_t>& khz) {
    std::vector<PlanChannel> channels;
    channels.reserve(khz.size());
    for (size_t i = 0; i < khz.size(); ++i)
        channels.push_back({std::to_string(khz[i]),
                            MhzText(khz[i] + 2750),
                            ChannelLabel("C" + std::to_string(i), khz[i]),
                            {}});
    return channels;
}

double Seconds(const QElapsedTimer& clock) {
    return clock.nsecsElapsed() / 1e9;
}

// Takes its own copy, so the sort leaves the caller's channels in file order. The time covers the
// sort, the label conversion and filling the list; the list is never shown, so no painting is
// counted.
double Reference(std::vector<PlanChannel> channels) {
    QListWidget list;
    QElapsedTimer clock;
    clock.start();
    // The texts are compared as numbers, since as text "100000" would come before "45000". Being
    // stable, the sort keeps channels of equal frequency in file order, which decides the whole
    // result for the "one frequency" case.
    std::stable_sort(channels.begin(), channels.end(), [](const auto& a, const auto& b) {
        return std::atoll(a.video.c_str()) < std::atoll(b.video.c_str());
    });
    QStringList labels;
    for (const PlanChannel& channel : channels)
        labels.append(QString::fromStdString(channel.label));
    list.addItems(labels);
    return Seconds(clock);
}

} // namespace

int main(int argc, char** argv) {
    StartWindowBench();
    QApplication application(argc, argv);
    const ProcessStateGuard state;
    TestFolders folders("bench-plan-display");
    ScriptedPrompts prompts;
    SayTheFiguresAreOfThisRun();

    std::vector<int64_t> rising(kChannels);
    // The last channel lies at 45000 + 10 * 65534 = 700340 kHz.
    for (int i = 0; i < kChannels; ++i)
        rising[static_cast<size_t>(i)] = 45000 + 10 * static_cast<int64_t>(i);
    std::vector<int64_t> falling(rising.rbegin(), rising.rend());
    std::vector<int64_t> shuffled = rising;
    // The fixed seed gives the same shuffled order on each run, so runs can be compared.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(65535));
    const std::vector<int64_t> equal(kChannels, 474000);
    const std::pair<const char*, const std::vector<int64_t>*> orders[] = {
        {"in order", &rising},
        {"falling", &falling},
        {"shuffled", &shuffled},
        {"one frequency", &equal}};

    ChannelPlanEditorPage page(nullptr);
    bool met = true;
    std::printf("ShowPlan of %d channels (goal under %.0f s)\n", kChannels, kGoalSeconds);
    for (const auto& [name, khz] : orders) {
        const std::vector<PlanChannel> channels = Channels(*khz);
        PlanStore written;
        // The store is new in each round, so the plan made here is row 0, the row filled and saved
        // below.
        written.NewPlan();
        written.Record(0).m_channels = channels;
        const std::string path = (folders.Root() / "LARGEST.CAN").string();
        written.SavePlanFileTo(0, path);
        page.ClearPage();
        // The path has to be queued before the click handler runs, because the handler's file
        // prompt takes its answer from the queue.
        prompts.QueueChoice({path});
        page.OnBnClickedLoadOnePlan();
        // Loading goes on after the handler returns. The loop sleeps until an event comes, so
        // waiting doesn't take processor time from the load.
        while (page.IsWorking())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        page.PlanList()->setCurrentRow(0);
        double clicks[2] = {};
        // ShowPlan is timed alone; the load above is not part of either figure.
        for (double& seconds : clicks) {
            QElapsedTimer clock;
            clock.start();
            page.ShowPlan();
            seconds = Seconds(clock);
        }
        const double reference = Reference(channels);
        std::printf("  %-14s first click %.3f s, next click %.3f s; reference %.3f s (%d rows)\n",
                    name, clicks[0], clicks[1], reference, page.ChannelList()->count());
        // Both clicks must stay under the goal and the list must hold all channels; the reference
        // is printed for comparison and decides nothing.
        met = met && clicks[0] < kGoalSeconds && clicks[1] < kGoalSeconds &&
              page.ChannelList()->count() == kChannels;
    }
    std::printf("%s\n", met ? "Every order shown within the goal." : "An order missed the goal.");
    return met ? 0 : 1;
}
