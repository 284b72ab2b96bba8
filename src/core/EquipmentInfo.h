#pragma once
// The one record of the selected instrument. Detection writes it; everything else reads a copy.
#include "core/TextIds.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct EquipmentIdentity {
    std::string name; // empty: no instrument detected
    std::string version;
    std::string port;          // device path the instrument answers at
    std::string productNumber; // for BOOT mode: the recovery file path of its Equipment.xml entry
    int32_t commandType = -1;  // 0 or 1: password command and echo length
    int32_t modelId = -1;
    int32_t familyId = -1; // 10, 20 or 60
    int32_t baudRate = -1;
    uint32_t capabilities = 0;
};

// The user-interface texts of the selected language, used by number.
class LanguageTable {
public:
    void Clear() { m_texts.clear(); }
    void Append(std::string text) { m_texts.push_back(std::move(text)); }
    size_t Count() const { return m_texts.size(); }
    // Throws std::out_of_range for a number outside the table.
    const std::string& At(int number) const;

private:
    std::vector<std::string> m_texts;
};

class CEquipmentInfo {
public:
    EquipmentIdentity Identity() const;
    void SetIdentity(const EquipmentIdentity& identity);
    // Changes some fields under the lock.
    void ModifyIdentity(const std::function<void(EquipmentIdentity&)>& change);
    // Empties the identity as a new detection does (baud rate 0, capabilities kept).
    void ResetIdentity();

    LanguageTable Texts() const;
    void SetTexts(LanguageTable texts);
    // One text without copying the table; none for a number outside it.
    std::optional<std::string> Text(int number) const;
    // False until a language has been loaded.
    bool HasTexts() const;

private:
    mutable std::mutex m_mutex;
    EquipmentIdentity m_identity;
    LanguageTable m_texts;
};

extern CEquipmentInfo* g_pEquipmentInfo;

// A text of the selected language; before a language is loaded, the shipped English one. One
// missing from the table gives an empty text and one log line, since lookups run on worker
// threads.
std::string LanguageText(TextId id);

// The text of Language/English.xml of the program folder, read without the fatal path; for the
// few texts of the boxes that start-up may show, built-in English when that file cannot be read.
std::optional<std::string> ShippedEnglishText(TextId id);

// Empties the record's table and loads Language/<language>.xml of the program folder.
void LoadLanguageTexts(CEquipmentInfo& record, const std::string& language);
