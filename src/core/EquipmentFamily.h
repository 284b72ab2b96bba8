#pragma once
// The instrument families the program updates and keeps model folders for, by the family id of
// the instrument record: 10, 20 and 60.
#include <string>

bool IsFirmwareFamily(int familyId);
// The folder of the family's firmware and resource files: "VARDEX" (10), "VARDEX-II" (20),
// "VARDEX-HD" (60); empty for any other family.
std::string FamilyFolderName(int familyId);
// The family's word in the update server's queries: "KALDER-5" (10), "TV-VARDEX-II" (20),
// "TV-VARDEX-HD" (60); empty for any other family.
std::string ModelWord(int familyId);
