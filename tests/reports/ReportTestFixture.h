#pragma once
// A fresh data folder, language texts "T<n>", recorded boxes and file choices, and helpers that
// write datalogger files; the state of the process is put back afterwards.
#include "core/EquipmentInfo.h"
#include "support/DataloggerFileBuilder.h"
#include "support/ProcessState.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

class ReportTestFixture : public ::testing::Test {
protected:
    void SetUp() override { g_pEquipmentInfo->SetTexts(NumberedTexts(700)); }

    std::string Folder() const { return m_root.string(); }
    std::string PathOf(const std::string& name) const { return (m_root / name).string(); }

    void WriteBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    void WriteFile(const std::string& name, const DlFile& file) const {
        WriteBytes(name, DataloggerFileBytes(file));
    }
    std::string ReadBytes(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // First, so that it is put back after everything else of the fixture has gone.
    const ProcessStateGuard m_processState;
    TestFolders m_folders{"reports"};
    const std::filesystem::path m_root = m_folders.Root();
    ScriptedPrompts m_prompts;
};
