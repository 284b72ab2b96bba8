#pragma once
// Reads a datalogger file (.dl) into a measurement store. A parse builds a fresh store and puts
// it in place only when the whole file was read; a refused file leaves the old one as it was.
// Nothing here speaks to the user: a failure is returned, and the caller tells the user.
#include "reports/DataloggerStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct PlanEntry;

// How the decoding of a plan block ended.
enum class PlanBlockResult {
    Decoded,
    // No FF FF where one was due, or a record cut short: the records before it stay.
    Stopped,
    // More plan records than the store holds.
    TooManyRecords,
};

// How reading a datalogger file ended.
struct DataloggerRead {
    enum class Status {
        Read,
        CannotOpen, // no such regular file, or it cannot be read
        Refused,    // not a datalogger file, or one that breaks its own counts or the limits
    };
    Status status = Status::Read;
    // CannotOpen: the system's reason ("No such file or directory"), for the user; Refused: what
    // was wrong, for the day log.
    std::string reason;
    explicit operator bool() const { return status == Status::Read; }
};

class CDataLoggerParser {
public:
    CDataLoggerParser();
    virtual ~CDataLoggerParser();

    // Reads folder/fileName. Every byte of the file must be accounted for: the counts, lengths
    // and the end of the file agree, else the file is refused.
    DataloggerRead ParseDataloggerFile(const std::string& folder, const std::string& fileName);
    // Reads the same file and keeps only its plan kind (5 satellite, 7 terrestrial) in PlanKind().
    DataloggerRead ReadPlanKind(const std::string& folder, const std::string& fileName);
    // A regular file of that exact name ending ".dl" in any case.
    static bool DataloggerFileExists(const std::string& folder, const std::string& fileName);

    // Channels, their attribute texts and the plan texts from a plan block (.CAN layout).
    static PlanBlockResult DecodePlanBlock(std::string_view plan, DataloggerStore& store);
    // Appends the bracketed text of one plan header entry.
    static void DecodePlanHeaderEntry(const PlanEntry& entry, std::string& planAttributes);

    const DataloggerStore& Store() const { return *m_store; }
    uint8_t PlanKind() const { return m_byPlanKind; }

protected:
    std::shared_ptr<const DataloggerStore> m_store;
    uint8_t m_byPlanKind = 0;
};

// The regular files of a folder whose names end ".dl" in any case, in name order.
std::vector<std::string> ListDataloggerFileNames(const std::string& folder);
