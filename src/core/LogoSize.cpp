/*
 * Works out the size at which the logo is shown and reads its settings and path.
 */
#include "core/LogoSize.h"

#include "core/Settings.h"

namespace {
constexpr int kLogoHeight = 35;
constexpr int kStretchedWidth = 200;
} // namespace

LogoSize ScaledLogoSize(LogoSize natural, bool proportional, bool stretch) {
    // Adding height - 1 before the integer division rounds the width up: 100 x 30 gives 3529 / 30
    // = 117. A height of 0 must not reach the division.
    if (proportional && natural.height > 0)
        return {(natural.width * kLogoHeight + natural.height - 1) / natural.height, kLogoHeight};
    if (stretch)
        return {kStretchedWidth, kLogoHeight};
    return natural;
}

LogoOptions ReadLogoOptions() {
    return {GetClientSetting("Logo"), GetClientSetting("Logo_Proportion") == "True",
            GetClientSetting("Logo_Stretch") == "True"};
}

std::string LogoFilePath(const LogoOptions& options, const std::string& programFolder) {
    if (options.fileName.empty())
        return {};
    return programFolder + "/Image/" + options.fileName;
}
