#pragma once
// What every job of the resource window shares: the window's view and activity flags (held
// shared, so a job that outlives its window reports to a view that no longer shows anything),
// and the firmware servlet the detection asks.
//
// A road has one stop, its job's. The activity flags (the window's operation flag and the
// link's g_bResTransferActive and g_bTransferRunning) follow it: the stop lowers them at once, and
// the end of the job lowers them however the job ends.
#include "core/Job.h"
#include "link/FileReceive.h"
#include "resources/PreTransferCheck.h"
#include "resources/ResourceView.h"

#include <atomic>
#include <memory>

// The program's own readers of the files the receive road stores: a file they refuse is not
// received. The window gives the plan and datalogger readers; a kind without one takes any bytes.
struct ReceivedFileReaders {
    FrameContentCheck plan;
    FrameContentCheck datalogger;
};

struct ResourceJobContext {
    std::shared_ptr<IResourceView> view;
    std::shared_ptr<ResourceActivity> activity;
    FirmwareServletQuery servletQuery;
    ReceivedFileReaders readers;
};

class ResourceJob : public Job {
public:
    explicit ResourceJob(ResourceJobContext context)
        : m_context(std::move(context)),
          m_detection(*m_context.view, *m_context.activity, m_context.servletQuery) {}

    void Run(JobContext& context) final;

protected:
    // The road itself; the job's stop is the thread's (CurrentJobStopRequested).
    virtual void RunRoad() = 0;

    IResourceView& View() const { return *m_context.view; }
    ResourceActivity& Activity() const { return *m_context.activity; }
    ResourceDetection& Detection() { return m_detection; }
    const ReceivedFileReaders& Readers() const { return m_context.readers; }

    // The road raises the link's flags through these, so that only the flags it raised follow
    // its stop and its end.
    void RaiseResTransferActive();
    void RaiseTransferRunning();

private:
    void LowerFlags() noexcept;

    ResourceJobContext m_context;
    ResourceDetection m_detection;
    std::atomic<bool> m_raisedResTransfer{false};
    std::atomic<bool> m_raisedTransferRunning{false};
};

// A text of the selected language.
std::string ResourceText(TextId id);
// An error box (caption "Error") and an information box (caption "Information").
void ShowResourceError(const std::string& text);
void ShowResourceInformation(const std::string& text);
// The instrument's name, a blank, the text and what follows it: the failure boxes of the
// instrument roads.
void ShowEquipmentFailure(TextId id, const std::string& after = {});
// An error box with what a transfer cut short left the instrument doing, and that it must be
// switched off and on before the next transfer.
void ShowSwitchOffAndOn(TextId whatItDoes);
