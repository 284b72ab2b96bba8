#pragma once
// The plans the instrument holds: listing its four plan folders, receiving chosen plans as .CAN
// files of the data folder and deleting them on the instrument. Runs on a job's thread with the
// link leased; reports through the day log, Prompts() and the plan editor's message window and
// progress bar.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The row of a listed plan: "(TER)" or "(SAT)" + name + "(PROT)" or "(MOD)" by file type 1, 2,
// 4, 5; nothing for any other type.
std::optional<std::string> InstrumentPlanRow(int fileType, std::string_view name);

// A row taken apart for receive and delete. The name ends at the last "(", as the writer of the
// row put it there.
struct InstrumentPlanRowParts {
    std::string band;       // characters 1 to 3
    std::string name;       // from character 5 up to the last "("
    std::string tag;        // from the last "(" on, without "(" and ")"
    std::string folderCode; // "01", "02", "04", "05"
    std::string localName;  // the row rebuilt from band, name and tag
};
InstrumentPlanRowParts ParseInstrumentPlanRow(std::string_view row);

// The listing answers. The count is characters 3 and 4 in hexadecimal, the file type the same
// characters in decimal (-1 when they are no number); the name is characters 13 to 28 without
// CR and DC1 bytes.
int FolderCountOfAnswer(std::string_view answer);
int FileTypeOfEntry(std::string_view answer);
std::string NameOfEntry(std::string_view answer);

// The listing of the four plan folders on an open port.
class PlanFolderListing {
public:
    // XON, then "*?FI01", "*?FI02", "*?FI04", "*?FI05". False after the first failure, which was
    // logged and shown with text 312 (nothing is shown once the job is being stopped).
    bool ListAll();
    // One folder: its count, then each entry; each row goes in at the top.
    bool ListFolder(const std::string& query);
    // The rows as the list shows them, top first.
    const std::vector<std::string>& Rows() const { return m_rows; }

private:
    bool Refuse(const std::string& logLine);

    bool m_bSkipXonWait = false;
    std::vector<std::string> m_rows;
};

// The receive frame of one plan (ReceivePlans::BxEqToPc): "Success" with the stored path in
// `storedPath`, "Error", "ErrXON", "ErrXOFF", "ErrNAK", or empty when the job was stopped. The
// file is BrantixFile/<localName>.CAN of the data folder; a local name that is not one plain
// file name is refused before anything is sent. A plan the plan reader refuses leaves its name and
// the reason in `refusal`.
std::string ReceivePlanFile(const std::string& command, const std::string& localName,
                            std::string& storedPath, std::string& refusal);

// Receives the rows in order; the path of each received file is added to `received` as it
// arrives (the files before a failure stay there). True when all came.
bool ReceivePlanRows(const std::vector<std::string>& rows, std::vector<std::string>& received);

// Deletes the rows on the instrument in order ("*FD") and stops at the first answer other than
// ACK. The number of rows deleted, from the first.
int DeletePlanRows(const std::vector<std::string>& rows);
