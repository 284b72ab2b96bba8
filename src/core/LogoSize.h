#pragma once
// The customer logo of Client.xml (Logo, Logo_Proportion, Logo_Stretch), shown 35 pixels high.
#include <string>

struct LogoSize {
    int width = 0;
    int height = 0;
    bool operator==(const LogoSize&) const = default;
};

struct LogoOptions {
    std::string fileName; // in the folder Image of the program folder; empty: no logo
    bool proportional = false;
    bool stretch = false;
};

// Proportional: ceil(width / height * 35) x 35; else stretched: 200 x 35; else the natural size.
// Proportional wins when both are set.
LogoSize ScaledLogoSize(LogoSize natural, bool proportional, bool stretch);
// Reads the three keys of Client.xml.
LogoOptions ReadLogoOptions();
// The path of the logo file, or empty when none is configured.
std::string LogoFilePath(const LogoOptions& options, const std::string& programFolder);
