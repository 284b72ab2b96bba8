#pragma once
// What every job of the resource window shares: the window's view and activity flags (held
// shared, so a job that outlives its window reports to a view that no longer shows anything),
// and the firmware servlet the detection asks.
#include "core/Job.h"
#include "resources/PreTransferCheck.h"
#include "resources/ResourceView.h"

#include <memory>

struct ResourceJobContext {
    std::shared_ptr<IResourceView> view;
    std::shared_ptr<ResourceActivity> activity;
    FirmwareServletQuery servletQuery;
};

class ResourceJob : public Job {
public:
    explicit ResourceJob(ResourceJobContext context)
        : m_context(std::move(context)),
          m_detection(*m_context.view, *m_context.activity, m_context.servletQuery) {}

protected:
    IResourceView& View() const { return *m_context.view; }
    ResourceActivity& Activity() const { return *m_context.activity; }
    ResourceDetection& Detection() { return m_detection; }

private:
    ResourceJobContext m_context;
    ResourceDetection m_detection;
};

// A text of the selected language.
std::string ResourceText(TextId id);
// An error box (caption "Error") and an information box (caption "Information").
void ShowResourceError(const std::string& text);
void ShowResourceInformation(const std::string& text);
// The instrument's name, a blank and the text: the failure boxes of the instrument roads.
void ShowEquipmentFailure(TextId id);
