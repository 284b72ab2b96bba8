#pragma once
// The package description (the ".INI" file of a package folder): which PRO script it names for
// one instrument model.
#include <string>
#include <vector>

struct DescriptionScan {
    enum class Outcome {
        ScriptNamed,   // the model's section named a script
        ModelNotNamed, // no line named the model
        NoSection,     // a line named the model, but no section of its id opened
        NoScript,      // the section ended without a PATCHFILE line
    };
    Outcome outcome = Outcome::ModelNotNamed;
    std::string scriptName; // case kept, as the PATCHFILE line gives it
};

// Reads the lines (8-bit text, line ends removed) for the model name and id.
DescriptionScan ScanPackageDescription(const std::vector<std::string>& lines,
                                       const std::string& modelName, int modelId);

// The model id as the description writes it: upper-case hexadecimal without leading zeros.
std::string ModelIdText(int modelId);
