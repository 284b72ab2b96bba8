#pragma once
// A resource test: the update fixture's folders, texts, timing and simulator, Resource.xml with
// the data folder as download folder, a recording view, and the jobs run on the test's thread.
#include "link/JobExecution.h"
#include "resources/RecordingResourceView.h"
#include "resources/ResourceJob.h"
#include "resources/ResourceLink.h"
#include "update/UpdateTestFixture.h"

#include <functional>
#include <memory>
#include <string>

class ResourceFixture : public UpdateTestFixture {
protected:
    void SetUp() override {
        UpdateTestFixture::SetUp();
        WriteText(g_strUserFolder + "/Resource.xml",
                  ConfigText("Resource", {{"1", "Binary"}, {"2", g_strUserFolder}}));
        WriteText(g_strUserFolder + "/Client.xml", ConfigText("Client", {{"ComPort", "0"}}));
        g_bResXonSeen = false;
        g_bResTransferActive = false;
    }

    // The instrument with a complete identity, so the pre-transfer check does not detect.
    InstrumentSimulator& StartComplete(SimProfile profile = VardexIIProfile()) {
        InstrumentSimulator& instrument = StartInstrument(profile);
        g_pEquipmentInfo->ModifyIdentity([&](EquipmentIdentity& identity) {
            identity.version = profile.version;
            identity.productNumber = profile.productNumber;
        });
        return instrument;
    }

    ResourceJobContext Context() {
        return {m_view, m_activity,
                [this](const std::string& suffix, const std::string& version,
                       const std::string& product) { return m_servlet(suffix, version, product); },
                m_readers};
    }

    JobOutcome Run(Job& job) { return ExecuteJob(job, std::stop_token{}, SilentProgress()); }

    std::string Store(const std::string& relative) const {
        return g_strUserFolder + "/Resource/" + relative;
    }

    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const ShownBox& box : m_prompts.Boxes())
            texts.push_back(box.text);
        return texts;
    }

    std::shared_ptr<RecordingResourceView> m_view = std::make_shared<RecordingResourceView>();
    std::shared_ptr<ResourceActivity> m_activity = std::make_shared<ResourceActivity>();
    ReceivedFileReaders m_readers; // none: the receive road takes any bytes
    std::function<std::string(const std::string&, const std::string&, const std::string&)>
        m_servlet = [](const std::string&, const std::string&, const std::string&) {
            return std::string("NOTAVAILABLE");
        };
};
