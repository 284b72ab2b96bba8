#pragma once
// How a report asks for its certificate rows (identification, address, observations; or the
// eleven rows of the installation certificate). The desktop shows the certificate window; tests
// answer from a script.
#include <optional>
#include <string>
#include <vector>

class ICertificateDialog {
public:
    virtual ~ICertificateDialog() = default;
    // The rowCount values as entered, or nothing when the user cancelled.
    virtual std::optional<std::vector<std::string>> AskRows(int rowCount) = 0;
};

// The result codes the certificate step keeps, as the dialog's own.
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;
