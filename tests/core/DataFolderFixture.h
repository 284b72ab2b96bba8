#pragma once
// A fresh data folder and program folder per test (see TestFolders).
#include "core/Folders.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <string>

class DataFolderFixture : public ::testing::Test {
protected:
    std::string Data(const std::string& name) const { return g_strUserFolder + "/" + name; }
    std::string Program(const std::string& name) const { return g_strProgramFolder + "/" + name; }

    TestFolders m_folders{"settings"};
    const std::filesystem::path m_root = m_folders.Root();
};
