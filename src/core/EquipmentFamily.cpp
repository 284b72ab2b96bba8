/*
 * Answers questions about an instrument family from one constant table, which all three public
 * lookups search by id.
 */
#include "core/EquipmentFamily.h"

namespace {

struct Family {
    int id;
    const char* folder;
    const char* modelWord;
};

constexpr Family kFamilies[] = {
    {10, "VARDEX", "KALDER-5"},
    {20, "VARDEX-II", "TV-VARDEX-II"},
    {60, "VARDEX-HD", "TV-VARDEX-HD"},
};

// Null means the id has no row, which the callers turn into false or an empty string. The table is
// static, so the pointer stays valid.
const Family* FindFamily(int familyId) {
    for (const Family& family : kFamilies)
        if (family.id == familyId)
            return &family;
    return nullptr;
}

} // namespace

bool IsFirmwareFamily(int familyId) {
    return FindFamily(familyId) != nullptr;
}

std::string FamilyFolderName(int familyId) {
    const Family* family = FindFamily(familyId);
    return family ? family->folder : std::string();
}

std::string ModelWord(int familyId) {
    const Family* family = FindFamily(familyId);
    return family ? family->modelWord : std::string();
}
