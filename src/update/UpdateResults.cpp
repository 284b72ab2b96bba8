#include "update/UpdateResults.h"

#include "update/UpdateCodes.h"

#include <algorithm>

namespace {

const std::vector<ResultRow> kRows = {
    {{kUpdateOk},
     {ResultBox::Success, "Automatic Update successfully completed to the version : ", true,
      ResultFollow::ReturnAndRedetect, true}},
    {{kUpdateAborted},
     {ResultBox::None,
      "Automatic Update process aborted due to user interruption for the version : ", true,
      ResultFollow::ReturnAndRedetect}},
    {{kUpdateBadArgument, kUpdateNak, kUpdateNoXoff, kUpdateNoXon},
     {ResultBox::CodeMessage, "", false, ResultFollow::ReturnAndRedetect}},
    {{kUpdateIniNotFound, kUpdateNoScriptInFolder, kUpdateScriptMissing, kUpdateNoImageName,
      kUpdateModelNotSupported, kUpdateNoIniEntry, kUpdateImageUnreadable, kUpdateScriptUnreadable,
      kUpdateDescriptionUnreadable},
     {ResultBox::CodeMessage, "", false, ResultFollow::Stay}},
    {{kUpdateResourceMissing, kUpdateResourceFailed},
     {ResultBox::CodeMessage, "", false, ResultFollow::StayAndRedetect}},
    {{kUpdateReceiveFailed},
     {ResultBox::CodeMessageLate, "", false, ResultFollow::ReturnAndRedetect}},
    {{},
     {ResultBox::CodeMessage, "Unknown error found while updating", false,
      ResultFollow::ReturnAndRedetect}},
};

const ResultRow& RowFor(int code) {
    for (const ResultRow& row : kRows)
        if (std::ranges::find(row.codes, code) != row.codes.end())
            return row;
    return kRows.back();
}

} // namespace

const std::vector<ResultRow>& UpdateResultRows() {
    return kRows;
}

const ResultAction& ResultActionFor(UpdatePage page, int code) {
    switch (page) {
    case UpdatePage::Automatic:
        return RowFor(code).automatic;
    case UpdatePage::Manual:
    case UpdatePage::Profile:
    case UpdatePage::Bootmode:
        break;
    }
    return kRows.back().automatic;
}
