/*
 * Guards the instrument's identity and the language texts with one mutex per record and hands out
 * copies, so no reader holds a reference into data that another thread may replace. LanguageText
 * sits on top and picks between the loaded table and the shipped English.
 */
#include "core/EquipmentInfo.h"

#include "core/DayLog.h"

#include <stdexcept>

namespace {

// Logic code and tests reach the record without an application object.
CEquipmentInfo g_processRecord;

} // namespace

CEquipmentInfo* g_pEquipmentInfo = &g_processRecord;

const std::string& LanguageTable::At(int number) const {
    if (number < 0 || static_cast<size_t>(number) >= m_texts.size()) {
        throw std::out_of_range("language text " + std::to_string(number) + " is not loaded");
    }
    return m_texts[static_cast<size_t>(number)];
}

EquipmentIdentity CEquipmentInfo::Identity() const {
    std::lock_guard lock(m_mutex);
    return m_identity;
}

void CEquipmentInfo::SetIdentity(const EquipmentIdentity& identity) {
    std::lock_guard lock(m_mutex);
    m_identity = identity;
}

// The callback runs with the mutex held; it must not call other methods of the same record,
// because the mutex is not recursive.
void CEquipmentInfo::ModifyIdentity(const std::function<void(EquipmentIdentity&)>& change) {
    std::lock_guard lock(m_mutex);
    change(m_identity);
}

void CEquipmentInfo::ResetIdentity() {
    std::lock_guard lock(m_mutex);
    const uint32_t capabilities = m_identity.capabilities;
    m_identity = EquipmentIdentity{};
    // A fresh identity starts with baud rate -1, so the 0 has to be set explicitly.
    m_identity.baudRate = 0;
    m_identity.capabilities = capabilities;
}

LanguageTable CEquipmentInfo::Texts() const {
    std::lock_guard lock(m_mutex);
    return m_texts;
}

void CEquipmentInfo::SetTexts(LanguageTable texts) {
    std::lock_guard lock(m_mutex);
    m_texts = std::move(texts);
}

std::optional<std::string> CEquipmentInfo::Text(int number) const {
    std::lock_guard lock(m_mutex);
    // Checked under the same lock as the read, so At cannot throw even if SetTexts swaps in a
    // shorter table.
    if (number < 0 || static_cast<size_t>(number) >= m_texts.Count()) {
        return std::nullopt;
    }
    return m_texts.At(number);
}

bool CEquipmentInfo::HasTexts() const {
    std::lock_guard lock(m_mutex);
    return m_texts.Count() > 0;
}

std::string LanguageText(TextId id) {
    const int number = static_cast<int>(id);
    std::optional<std::string> text =
        g_pEquipmentInfo->HasTexts() ? g_pEquipmentInfo->Text(number) : ShippedEnglishText(id);
    if (!text) {
        WriteLog("Language text " + std::to_string(number) + " is missing from the language file");
        return std::string();
    }
    return *text;
}
