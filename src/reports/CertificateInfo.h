#pragma once
// The file side of the certificate window: row names, and loading and saving the rows as the
// generic (3 rows) or installation (11 rows) certificate files.
#include <string>
#include <vector>

inline constexpr int kGenericCertificateRows = 3;
inline constexpr int kNimboCertificateRows = 11;

// 3 for 3; every other count takes the 11-row form.
int CertificateRowCount(int requested);
// Language texts 542-544 for 3 rows, else the eleven English names.
std::vector<std::string> CertificateRowNames(int rowCount);
// The element of each row under the form's root, and the root.
const std::vector<std::string>& CertificateElements(int rowCount);
std::string CertificateRoot(int rowCount);

// ConfigFiles/Generic_Config.xml and ConfigFiles/Nimbo_Config.xml of the data folder.
std::string GenericCertificatePath();
std::string NimboCertificatePath();

struct CertificateLoad {
    bool ok = false;
    std::vector<std::string> rows; // rowCount values; a missing element gives an empty row
    std::string error;             // the reader's message when the file does not parse
};
CertificateLoad LoadCertificateRows(const std::string& path, int rowCount);

// The 3-row form writes a new document; the 11-row form rewrites the rows inside the existing
// file, keeping everything else, and creates the root and elements it lacks (a missing file is
// started afresh). 0, or the XML writer's 15 or 16; a file that does not parse gives its code.
int SaveCertificateRows(const std::string& path, int rowCount,
                        const std::vector<std::string>& rows);
