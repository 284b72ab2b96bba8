#include "core/SecretText.h"

#include <openssl/crypto.h>

void WipeString(std::string& text) noexcept {
    text.resize(text.capacity());
    OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

SecretText::SecretText(std::string_view text) {
    // One allocation of the final size, so no copy of the text is left behind by a reallocation.
    m_text.reserve(text.size());
    m_text.assign(text);
}

SecretText::SecretText(SecretText&& other) noexcept {
    m_text.reserve(other.m_text.size());
    m_text.assign(other.m_text);
    other.Wipe();
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        Wipe();
        m_text.reserve(other.m_text.size());
        m_text.assign(other.m_text);
        other.Wipe();
    }
    return *this;
}

void SecretText::Wipe() noexcept {
    WipeString(m_text);
}
