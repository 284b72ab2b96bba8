#pragma once
// The firmware check of the automatic-update button as a job: the main menu is greyed while the
// check (installed by the update engine) asks the server.
#include "core/DetectionView.h"
#include "core/Job.h"

#include <functional>
#include <memory>
#include <stop_token>

class AutoUpdateCheckJob : public Job {
public:
    AutoUpdateCheckJob(std::shared_ptr<IDetectionView> view,
                       std::function<void(std::stop_token)> check)
        : m_view(std::move(view)), m_check(std::move(check)) {}

    std::string Description() const override { return "Automatic update check"; }
    void Run(JobContext& context) override {
        m_view->EnableControl(DetectionControl::MainMenu, false);
        m_check(context.Stop());
        m_view->EnableControl(DetectionControl::MainMenu, true);
    }

private:
    std::shared_ptr<IDetectionView> m_view;
    std::function<void(std::stop_token)> m_check;
};
