#pragma once
// A fresh data folder and program folder per test (see TestFolders); the state of the process is
// put back after each test.
#include "core/Folders.h"
#include "support/ProcessState.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <string>

class DataFolderFixture : public ::testing::Test {
protected:
    std::string Data(const std::string& name) const { return g_strUserFolder + "/" + name; }
    std::string Program(const std::string& name) const { return g_strProgramFolder + "/" + name; }

    // First, so that it is put back after everything else of the fixture has gone.
    const ProcessStateGuard m_processState;
    TestFolders m_folders{"settings"};
    const std::filesystem::path m_root = m_folders.Root();
};
