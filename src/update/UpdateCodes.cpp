#include "update/UpdateCodes.h"

#include <map>

int MapLinkResult(const std::string& answer) {
    if (answer == "NAK")
        return kUpdateNak;
    if (answer == "PROTXON")
        return kUpdateNoXon;
    if (answer == "PROTXFF")
        return kUpdateNoXoff;
    if (answer == "ReceiveError")
        return kUpdateReceiveFailed;
    return kUpdateLinkFailure;
}

bool IsFailedAnswer(const std::string& answer) {
    return answer.empty() || answer == "NAK" || answer == "PROTXFF" || answer == "PROTXON";
}

std::string TrimVersionText(const std::string& answer) {
    size_t start = answer.find_first_of("123456789");
    return start == std::string::npos ? std::string() : answer.substr(start);
}

UpdateMessage MessageForUpdateCode(int code) {
    static const std::map<int, int> kTexts = {{4, 12},    {5, 3},     {6, 2},     {7, 1},
                                              {111, 10},  {112, 11},  {115, 14},  {116, 15},
                                              {243, 142}, {280, 179}, {283, 182}, {284, 183},
                                              {285, 184}, {286, 185}, {450, 349}, {473, 63}};
    if (code == kUpdateOk || code == kUpdateAborted)
        return {false, 0, false};
    auto found = kTexts.find(code);
    if (found == kTexts.end())
        return {true, 347, true};
    return {true, found->second, false};
}
