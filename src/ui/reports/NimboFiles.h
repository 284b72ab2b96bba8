#pragma once
// What the installation certificate window reads before it opens: the plan kind of each checked
// file, which sorts it into the terrestrial or the satellite list, and the first file of each
// list. Reading parses every file whole, so it runs on a job's thread; the window then shows what
// was read and tells the user of each file that was not.
#include "reports/VM3NimboReports.h"

#include <string>
#include <vector>

struct NimboFiles {
    struct Entry {
        std::string name;
        bool found = false;
        DataloggerRead read; // of the plan kind, when found
        int planKind = 0;
    };
    // The first file of one list, read into the window's report.
    struct First {
        std::string name; // none when the list is empty
        DataloggerRead read;
        NimboDataSet set; // empty unless read
    };
    std::vector<Entry> entries; // in the order of the file list
    First terrestrial;
    First satellite;
};

// fileList: the names, each followed by ";". Parses into `report`, which the window then keeps.
NimboFiles ReadNimboFiles(CVM3NimboReports& report, const std::string& folder,
                          const std::string& fileList);
