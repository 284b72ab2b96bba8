/*
 * Saves and loads plan sets, text scripts that name one .CAN file per listed plan. Saving runs
 * from LayOutPlanSet, which fixes each row's file name, through MayWritePlanSet to WritePlanSet
 * and ReportPlanSetWrite. Loading runs from ReadPlanSet, which reads files without touching the
 * store, to PlanSetListing, which fills store and page in steps. When saving, rows, store records
 * and layout members share one index, so their order must not change between the steps. Writing a
 * set leaves the caller's store alone until the result is reported.
 */
#include "plans/PlanSet.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/RegularFile.h"
#include "core/TextCodec.h"
#include "core/UserPrompts.h"
#include "core/WholeFileRead.h"
#include "link/PasswordCommands.h"
#include "plans/PlanMessages.h"
#include "plans/PlanRows.h"
#include "plans/UnsavedPlans.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRule = "#----------------------------------------------";
constexpr std::string_view kSendResource = "SENDRESOURCE";

const FileChoice kPlanSetChoice{{}, {}, "PRO File(*.PRO)", "PRO"};

void Report(const std::string& logLine, const std::string& message) {
    WriteLog(logLine);
    AppendPlanEditorMessage(message);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Page callbacks are optional; an empty one is skipped.
template <typename... Args, typename F> void Call(const F& callback, Args&&... args) {
    if (callback) {
        callback(std::forward<Args>(args)...);
    }
}

bool IsFileOfFolder(const std::string& folder, const std::string& name) {
    return RegularFileProblem(folder + "/" + name + ".CAN").empty();
}

// Lists the plan of one SENDRESOURCE line; false when the store is full.
bool ListNamedPlan(PlanStore& store, PlanSetPlan& plan, const PlanSetPage& page) {
    const std::string& name = plan.fileName;
    const std::string notFound = LanguageText(TextId::FileNotFound) + name + "\n";
    // A bad name is reported and counts as handled: true lets the remaining plans of the set load.
    if (!IsPlainFileName(name)) {
        Report("Plan set names no plain file name : " + name, notFound);
        return true;
    }
    Report("Loading PRO file Plan :" + name + ".CAN",
           LanguageText(TextId::LoadingPlan) + name + ".CAN\n");
    const auto list = [&](int row, const std::string& path) {
        // The protection is set before the page callback runs, so the callback can already find it
        // in the store. A set line without a known folder code leaves the record's own protection
        // as it is.
        if (!plan.entry.protection.empty()) {
            store.SetProtection(row, plan.entry.protection);
        }
        return page.addPlanToList ? page.addPlanToList(row, path) : std::string();
    };
    switch (store.ListReadPlan(std::move(plan.read), list)) {
    case PlanStore::LoadStep::StoreFull:
        WriteLog("Plan set names more plans than the list holds; the rest is not loaded");
        return false;
    case PlanStore::LoadStep::Failed:
        // A plan that cannot be listed costs just its own row; the set goes on.
        AppendPlanEditorMessage(notFound);
        return true;
    default:
        return true;
    }
}

// The plan's own file when it lies in the folder under a name the set's line can give.
std::optional<std::string> FileInFolder(const PlanRecord& record, const std::string& folder) {
    const fs::path file = record.m_strFilePath;
    std::error_code error;
    // The extension must be exactly ".CAN" because the set's line appends that text to the stem. A
    // bare file name has an empty parent, which stands for the current folder. When the folders
    // cannot be compared, `equivalent` gives false and the plan counts as lying elsewhere.
    if (file.empty() || file.extension() != ".CAN" || !RegularFileProblem(file).empty() ||
        !fs::equivalent(file.parent_path().empty() ? fs::path(".") : file.parent_path(), folder,
                        error))
        return std::nullopt;
    return file.stem().string();
}

bool CanBeWrittenAs(const std::string& name) {
    // Both tests matter: the name becomes a file in the folder and also a one-byte-per-character
    // line of the set.
    return IsPlainFileName(name + ".CAN") && CharactersOutsideCp1252(name).empty();
}

std::string NameList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names)
        list += "\n" + name + ".CAN";
    return list;
}

} // namespace

PlanSetLayout LayOutPlanSet(const PlanStore& store, const std::vector<std::string>& rowLabels,
                            const std::string& path) {
    const std::string folder = FolderOf(path);
    PlanSetLayout layout;
    for (size_t row = 0; row < rowLabels.size(); ++row) {
        // A plan that already has its file beside the set is named by that file and not written
        // again. Any other takes the name of its row and gets a file of its own.
        const std::optional<std::string> own =
            FileInFolder(store.Record(static_cast<int>(row)), folder);
        PlanSetMember& member = layout.members.emplace_back();
        member.fileName = own ? *own : SplitPlanRow(rowLabels[row]).name;
        member.write = !own;
    }
    // A second pass, because a clash shows only once all names are known. Names of files already
    // in place count as well, so a new file cannot overwrite another row's plan.
    for (PlanSetMember& member : layout.members) {
        if (!member.write)
            continue;
        const auto sameName = [&member](const PlanSetMember& other) {
            return other.fileName == member.fileName;
        };
        // The count includes the member itself, so more than one means a clash. "(TER)abc" and
        // "(SAT)abc", both without a file there, share the name "abc" and are both unwritable.
        const bool shared =
            std::count_if(layout.members.begin(), layout.members.end(), sameName) > 1;
        if (CanBeWrittenAs(member.fileName) && !shared)
            member.replaces = IsFileOfFolder(folder, member.fileName);
        else if (std::ranges::find(layout.unwritable, member.fileName) == layout.unwritable.end())
            layout.unwritable.push_back(member.fileName);
    }
    return layout;
}

bool MayWritePlanSet(const PlanSetLayout& layout) {
    // Unwritable plans end the save before the user is asked about replacing files.
    if (!layout.unwritable.empty()) {
        const std::string text =
            LanguageText(TextId::PlanSetPlansCannotBeWritten) + NameList(layout.unwritable);
        WriteLog("Plan set not saved, plans that cannot be written into its folder :" +
                 NameList(layout.unwritable));
        AppendPlanEditorMessage(text + "\n");
        Prompts().ShowMessage(text, LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
        return false;
    }
    std::vector<std::string> replaced;
    for (const PlanSetMember& member : layout.members)
        if (member.replaces)
            replaced.push_back(member.fileName);
    // Nothing but a clear Yes lets existing files be replaced; with none to replace, no question
    // appears.
    if (!replaced.empty() &&
        Prompts().ShowMessage(LanguageText(TextId::PlanSetReplaceFilesQuestion) +
                                  NameList(replaced),
                              LanguageText(TextId::Information), BoxKind::Question,
                              BoxButtons::YesNo) != BoxAnswer::Yes) {
        Report("<---------User aborts saving Plan set------------>",
               LanguageText(TextId::PlanSetSaveStopped) + "\n");
        return false;
    }
    return true;
}

std::string PlanSetText(const PlanStore& store, const std::vector<std::string>& rowLabels,
                        const PlanSetLayout& layout) {
    std::string text;
    const auto line = [&text](std::string_view content) {
        text += content;
        text += '\n';
    };
    line(kRule);
    line("# KALDER-5  - SET OF CHANNELS");
    line("#-File generated by Velmora 3--------------------");
    line("LOG YES");
    line("ASK *?NA     #register equipment in LOG file");
    line("ASK *?VE     #register version in LOG file");
    line(kRule);
    line("SEND " + ShortPasswordCommand());
    line(kRule);
    line(kRule);
    // Needs a layout made from the same row labels, since members are looked up by row.
    for (size_t row = 0; row < rowLabels.size(); ++row) {
        const PlanRowParts parts = SplitPlanRow(rowLabels[row]);
        // The band comes from the row label, the protection from the record: a "TER" row named abc
        // that is not "PROT" gives "SENDRESOURCE abc.CAN  02". The line is converted to the
        // one-byte form that ReadPlanSet converts back.
        line(Utf8ToCp1252(
            "SENDRESOURCE " + layout.members[row].fileName + ".CAN  " +
            PlanFolderCode(parts.band, store.Record(static_cast<int>(row)).m_strProtection)));
    }
    return text;
}

std::optional<std::string> ChoosePlanSetToSave(const PlanStore& store,
                                               const std::vector<std::string>& rowLabels) {
    // One plan without channels stops the save before the file dialog opens.
    for (size_t row = 0; row < rowLabels.size(); ++row) {
        if (store.Record(static_cast<int>(row)).ChannelCount() == 0) {
            Prompts().ShowMessage(LanguageText(TextId::PlanSetHasEmptyPlan),
                                  LanguageText(TextId::Information), BoxKind::Information,
                                  BoxButtons::Ok);
            Report("Some of the Channel Plan is empty",
                   LanguageText(TextId::PlanSetNotSavedEmptyPlan) + "\n");
            return std::nullopt;
        }
    }
    const std::optional<std::string> path = Prompts().ChooseSaveFile(kPlanSetChoice);
    Report("<-----------Saving Plan set invoked---------------->",
           LanguageText(TextId::SavingPlanSet) + "\n");
    // An empty path counts as a cancelled dialog.
    if (!path || path->empty()) {
        Report("<---------User aborts saving Plan set------------>",
               LanguageText(TextId::PlanSetSaveStopped) + "\n");
        return std::nullopt;
    }
    return path;
}

std::vector<PlanSetPlanWrite> PlanSetPlanWrites(const PlanStore& store, const PlanSetLayout& layout,
                                                const std::string& path) {
    std::vector<PlanSetPlanWrite> writes;
    for (size_t row = 0; row < layout.members.size(); ++row) {
        const PlanSetMember& member = layout.members[row];
        // Each entry carries its row, so that ReportPlanSetWrite can store the new path in the
        // right record.
        if (member.write)
            writes.push_back({static_cast<int>(row), store.Record(static_cast<int>(row)),
                              FolderOf(path) + "/" + member.fileName + ".CAN"});
    }
    return writes;
}

PlanSetWrite WritePlanSet(const std::string& path, const std::string& text,
                          std::vector<PlanSetPlanWrite> plans, const PlanSetLayout& layout) {
    PlanSetWrite write;
    // The plans are written through a separate store, one after another in its record 0, so the
    // caller's records are not involved.
    const auto writer = std::make_unique<PlanStore>();
    for (PlanSetPlanWrite& plan : plans) {
        writer->Record(0) = std::move(plan.record);
        if (writer->WritePlanFile(0, plan.path) != PlanStore::WriteStep::Written) {
            // The set file is not written when a plan fails, so it never names a plan this run
            // could not write. The files finished before stay listed in plansWritten.
            write.planFailed = true;
            return write;
        }
        write.plansWritten.emplace_back(plan.row, plan.path);
    }
    write.written = ReplaceFileContents(path, text);
    for (const PlanSetMember& member : layout.members)
        write.names.push_back(member.fileName);
    return write;
}

bool ReportPlanSetWrite(PlanStore& store, const std::string& path, const PlanSetWrite& write) {
    // Paths are taken over even when a later plan or the set itself failed, since these files
    // exist. The next save into the same folder then finds them as the plans' own files.
    for (const auto& [row, planPath] : write.plansWritten) {
        store.Record(row).m_strFilePath = planPath;
        Report("Plan written into the folder of the plan set : " + planPath,
               LanguageText(TextId::PlanSaved) + planPath + "\n");
    }
    if (write.planFailed)
        return false;
    if (!write.written) {
        const std::string& reason = write.written.reason;
        // Keeps the part after the last ": " of the reason, so "a: b: c" is shown as "c : " and
        // the path.
        const size_t separator = reason.rfind(": ");
        const std::string text =
            (separator == std::string::npos ? reason : reason.substr(separator + 2)) + " : " + path;
        Report(text, text + "\n");
        return false;
    }
    for (const std::string& name : write.names)
        Report("Saving Plan set file : " + name + ".CAN",
               LanguageText(TextId::PlanSetPlanListed) + name + ".CAN\n");
    return true;
}

bool SavePlanSetTo(PlanStore& store, const std::vector<std::string>& rowLabels,
                   const std::string& path) {
    const PlanSetLayout layout = LayOutPlanSet(store, rowLabels, path);
    if (!MayWritePlanSet(layout))
        return false;
    // The text and the plan copies are both complete before WritePlanSet touches the disk.
    return ReportPlanSetWrite(store, path,
                              WritePlanSet(path, PlanSetText(store, rowLabels, layout),
                                           PlanSetPlanWrites(store, layout, path), layout));
}

std::optional<std::string> ChoosePlanSetToLoad(const PlanSetPage& page) {
    // Both callbacks run before the dialog, so they take effect even when the user cancels it.
    Call(page.enableMenuBar);
    Call(page.checkModifiable);
    const std::optional<std::string> path = Prompts().ChooseOpenFile(kPlanSetChoice);
    if (!path || path->empty()) {
        Report("User aborts load Plan set", LanguageText(TextId::PlanSetLoadStopped) + "\n");
        return std::nullopt;
    }
    return path;
}

// Each named plan is read while the store would still take it: a set names 255 plans at most
// that the page can list.
PlanSetRead ReadPlanSet(const std::string& path,
                        const std::function<bool(size_t done, size_t total)>& onProgress) {
    PlanSetRead set;
    // 255 plan lines of under 300 bytes each; room is left for a hand-written script's other lines.
    const WholeFileRead file = ReadWholeFile(path, size_t{1} << 20);
    if (!file.failure.empty()) {
        set.failure = file.failure;
        return set;
    }
    const std::string folder = FolderOf(path);
    const std::vector<PlanSetEntry> entries = PlanSetEntries(Cp1252ToUtf8(file.bytes));
    int listable = 0;
    for (const PlanSetEntry& entry : entries) {
        // Every entry gets its place in the result, read or not, so that ListNamedPlan can report
        // the ones that were skipped.
        PlanSetPlan& plan = set.plans.emplace_back();
        plan.entry = entry;
        plan.fileName = PlanSetFileName(folder, entry.name);
        // A name that is not a plain file name is never joined to the folder. Once kMaxPlans
        // listable plans are read, the remaining entries stay unread.
        if (!IsPlainFileName(plan.fileName) || listable == kMaxPlans) {
            continue;
        }
        const size_t index = set.plans.size() - 1;
        plan.read =
            ReadPlanFile(folder + "/" + plan.fileName + ".CAN", [&](size_t done, size_t total) {
                // Progress is scaled over the whole set: with 4 entries, the third plan at 50 of
                // 100 reports 250 of 400. Without a callback the reading goes on.
                return !onProgress || onProgress(index * total + done, entries.size() * total);
            });
        listable += plan.read.Listable() ? 1 : 0;
        // A false from the callback ends the reading; the plans gathered so far are still
        // returned.
        if (onProgress && !onProgress(index + 1, entries.size())) {
            break;
        }
    }
    return set;
}

PlanSetListing::PlanSetListing(PlanStore& store, std::string path, PlanSetRead read,
                               PlanSetPage page)
    : m_store(store), m_path(std::move(path)), m_read(std::move(read)), m_page(std::move(page)) {}

bool PlanSetListing::Begin() {
    // Both refusals come before anything is cleared, so a false leaves page and store as they
    // were.
    if (!m_read.failure.empty()) {
        Report(m_read.failure + " : " + m_path, m_read.failure + " : " + m_path + "\n");
        return false;
    }
    // The order of the tests keeps the question from appearing when nothing is modified or no plan
    // is listed.
    if (g_bPlanModified && m_store.PlanCount() > 0 && UserKeepsUnsavedPlans()) {
        return false;
    }
    Call(m_page.clearPage);
    m_store.ClearAllPlans();
    Report("Loading Plan set", LanguageText(TextId::LoadingPlanSet) + "\n");
    Call(m_page.enableSaves, true);
    return true;
}

bool PlanSetListing::ListNext(size_t count) {
    const size_t plans = m_read.plans.size();
    // Taking the smaller number first keeps the sum from overflowing when the count is the largest
    // size_t, as ListPlanSet passes it. With 10 plans, 8 of them done and a count of 5, the end is
    // 10.
    for (const size_t end = m_next + std::min(count, plans - m_next); m_next < end;) {
        if (!ListNamedPlan(m_store, m_read.plans[m_next++], m_page)) {
            // A full store ends the loop and marks the whole set as done.
            m_next = plans;
        }
    }
    if (m_next < plans) {
        return false;
    }
    // Begin enabled the save commands in advance; they are disabled again when no plan made it
    // into the store.
    if (m_store.PlanCount() == 0) {
        Call(m_page.uncheckPlanRadios);
        Call(m_page.enableSaves, false);
    }
    return true;
}

bool ListPlanSet(PlanStore& store, const std::string& path, PlanSetRead read,
                 const PlanSetPage& page) {
    PlanSetListing listing(store, path, std::move(read), page);
    if (!listing.Begin()) {
        return false;
    }
    // One step for the whole set. The caller gets true once the listing has begun, even if no plan
    // could be loaded.
    listing.ListNext(std::numeric_limits<size_t>::max());
    return true;
}

bool LoadPlanSetFrom(PlanStore& store, const std::string& path, const PlanSetPage& page) {
    return ListPlanSet(store, path, ReadPlanSet(path), page);
}

std::vector<PlanSetEntry> PlanSetEntries(const std::string& text) {
    std::vector<PlanSetEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        // The keyword must start the line and match exactly, so comments, other commands and
        // indented lines are passed over.
        const size_t blank = line.find(' ');
        if (blank == std::string::npos ||
            std::string_view(line).substr(0, blank) != kSendResource) {
            continue;
        }
        const std::string rest = line.substr(blank + 1);
        // The last point separates name and extension, so names may hold points: "my.plan.CAN  04"
        // gives "my.plan" and the code "04", which means "PROT".
        const size_t point = rest.rfind('.');
        if (point == std::string::npos) {
            // A line without an extension still yields an entry, with an empty name, and so keeps
            // its place in the set.
            entries.push_back({});
            continue;
        }
        // After the extension, the folder code is the next word.
        std::istringstream words(rest.substr(point + 1));
        std::string extension;
        std::string code;
        // The extension is read just to step over it. Blanks between the words do not matter, and
        // a missing code leaves the protection empty.
        words >> extension >> code;
        entries.push_back({rest.substr(0, point), PlanProtectionOfFolderCode(code)});
    }
    return entries;
}

std::string PlanSetFileName(const std::string& folder, const std::string& name) {
    std::string joined = name;
    std::erase(joined, ' ');
    // The name without blanks is used just when the exact name has no file and the joined one has:
    // "my plan" becomes "myplan" if only myplan.CAN exists. Otherwise the name stays as written,
    // also for the not-found message.
    return joined != name && !IsFileOfFolder(folder, name) && IsFileOfFolder(folder, joined)
               ? joined
               : name;
}
