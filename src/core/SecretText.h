#pragma once
// A text that must not outlive its use, such as a password: its bytes are overwritten when it is
// dropped, moved from or replaced. It cannot be copied by accident.
#include <string>
#include <string_view>

class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText() { Wipe(); }

    std::string_view View() const { return m_text; }
    bool Empty() const { return m_text.empty(); }
    // Overwrites the bytes and empties the text.
    void Wipe() noexcept;

private:
    std::string m_text;
};

// Overwrites the whole buffer of a string, then empties it.
void WipeString(std::string& text) noexcept;
