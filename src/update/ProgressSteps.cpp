/*
 * Works out how many progress steps a package script will take. CountProgressSteps reads the
 * script, remembers the last image it names and adds that image's lines to the script's own, while
 * CountImageLines does the image half alone for one command argument. Both count through
 * CountPackageFileLines and leave the image count in g_strImageLineCount as decimal text, which
 * stays untouched when the count fails or the script names no image.
 */
#include "update/ProgressSteps.h"

#include "core/DayLog.h"
#include "core/FileNames.h"
#include "core/FolderFiles.h"
#include "core/UpdateProgress.h"
#include "update/PackageFiles.h"
#include "update/ProLine.h"
#include "update/ScriptText.h"
#include "update/UpdateCodes.h"

#include <cerrno>
#include <optional>

std::string PackageFilePath(const std::string& packageFolder, const std::string& name) {
    if (auto found = FindFileInFolder(packageFolder, name))
        return *found;
    return JoinPath(packageFolder, name);
}

namespace {

std::optional<int> CountPackageFileLines(const std::string& packageFolder,
                                         const std::string& name) {
    // The name comes from script text, so it is checked before a path is built from it. Callers
    // see a refused name and an uncountable file as the same empty result.
    if (!IsPlainFileName(name))
        return std::nullopt;
    return CountTextLines(PackageFilePath(packageFolder, name));
}

} // namespace

std::variant<StepCount, StepFailure> CountProgressSteps(const std::string& packageFolder,
                                                        const std::string& scriptName) {
    std::string scriptPath = PackageFilePath(packageFolder, scriptName);
    // Reset after the folder lookup, which may itself leave errno set. A refused script name makes
    // no read at all, so an old error would otherwise still be there when the failure is logged.
    errno = 0;
    auto lines = IsPlainFileName(scriptName) ? ReadPackageTextLines(scriptPath) : std::nullopt;
    if (!lines) {
        WriteLog(SystemErrorText() + " : " + scriptPath);
        return StepFailure{kUpdateScriptUnreadable};
    }
    std::optional<std::string> image;
    for (const std::string& line : *lines) {
        auto name = CountedImageName(line);
        if (!name)
            continue;
        // No value means the line names no image; an empty one means the command stands without a
        // name, which ends the count even if an earlier line named a good image.
        if (name->empty()) {
            WriteLog(".HEX not specified in the (.PRO) file while getting the total no. of lines "
                     "in HEX file");
            return StepFailure{kUpdateNoImageName};
        }
        // A later image replaces an earlier one: a script of 40 lines naming images of 500 and
        // then 300 lines gives 40 + 300 = 340 steps.
        image = *name;
    }
    int steps = static_cast<int>(lines->size());
    if (image) {
        auto imageLines = CountPackageFileLines(packageFolder, *image);
        if (!imageLines) {
            WriteLog("Error reading HEX file in counting the no. of lines in the HEX file");
            return StepFailure{kUpdateImageUnreadable};
        }
        g_strImageLineCount.Set(std::to_string(*imageLines));
        steps += *imageLines;
    }
    return StepCount{steps};
}

int CountImageLines(const std::string& argument, const std::string& packageFolder) {
    std::string name = SplitFirstWord(argument).first;
    auto lines = CountPackageFileLines(packageFolder, name);
    if (!lines) {
        WriteLog("Error reading HEX file in counting the no. of lines in the HEX file :" +
                 PackageFilePath(packageFolder, name));
        return kUpdateImageUnreadable;
    }
    g_strImageLineCount.Set(std::to_string(*lines));
    return 1;
}
