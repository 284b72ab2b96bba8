#pragma once
// A fresh data folder, language texts "T<n>", recorded boxes, file choices and editor messages,
// and one plan store per test; the state of the process is put back afterwards.
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "plans/PlanMessages.h"
#include "plans/PlanStore.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RecordingPlanMessages : public IPlanEditorMessages {
public:
    void Append(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        m_texts.push_back(text);
    }
    std::vector<std::string> Texts() const {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }
    bool Contains(const std::string& text) const {
        const std::vector<std::string> texts = Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

class PlanTestFixture : public ::testing::Test {
protected:
    void SetUp() override {
        g_pEquipmentInfo->SetTexts(NumberedTexts(700));
        g_pEquipmentInfo->SetIdentity(EquipmentIdentity{});
        g_bPlanModified = false;
        SetPlanEditorMessages(&m_messages);
    }
    void TearDown() override { SetPlanEditorMessages(nullptr); }

    std::string PathOf(const std::string& name) const { return (m_root / name).string(); }

    // First, so that it is put back after everything else of the fixture has gone.
    const ProcessStateGuard m_processState;
    TestFolders m_folders{"plans"};
    const std::filesystem::path m_root = m_folders.Root();
    ScriptedPrompts m_prompts;
    RecordingPlanMessages m_messages;
    std::unique_ptr<PlanStore> m_storeOwner = std::make_unique<PlanStore>();
    PlanStore& m_store = *m_storeOwner;
};

// Bytes typed as hexadecimal pairs, blanks ignored: "01 00 07".
std::string HexBytes(const std::string& pairs);
// A channel with its label, video and centre texts and no settings.
PlanChannel MakeChannel(const std::string& label, const std::string& video,
                        const std::string& centre);
