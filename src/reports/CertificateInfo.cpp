/*
 * Loads and saves the certificate rows as small XML files, in a 3-row or an 11-row form.
 * CertificateRowCount reduces a requested count to one of the two forms, and the names, elements
 * and root are all chosen through it, so they agree for the same count. Rows are matched to
 * elements by position only. Loading reads one text per element, while saving builds or reuses a
 * document, sets the texts and writes it out.
 */
#include "reports/CertificateInfo.h"

#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/TextIds.h"
#include "core/XmlTree.h"

#include <filesystem>

namespace {

std::string ReadFailureText(const std::string& path, const XmlReadResult& read) {
    return "XML Parsing error inside file '" + path + "'.\n" + XmlErrorText(read.code) +
           "\nAt line " + std::to_string(read.line) + ", column " + std::to_string(read.column) +
           ".\n";
}

// Lets a caller pass fewer rows than the form has: a missing one is saved as an empty text.
std::string RowAt(const std::vector<std::string>& rows, size_t i) {
    return i < rows.size() ? rows[i] : std::string();
}

// Reusing an existing child keeps a repeated save from adding a second element of the same name.
XmlTreeNode ChildOrNew(const XmlTreeNode& parent, const std::string& name) {
    XmlTreeNode child = XmlTreeNode::ChildByName(parent, name);
    return child ? child : XmlTreeNode::AddChild(parent, name);
}

XmlTreeNode NewDocument() {
    XmlTreeNode document = XmlTreeNode::CreateDeclaration();
    XmlTreeNode::AddVersionAttribute(document);
    return document;
}

} // namespace

int CertificateRowCount(int requested) {
    return requested == kGenericCertificateRows ? kGenericCertificateRows : kNimboCertificateRows;
}

std::vector<std::string> CertificateRowNames(int rowCount) {
    if (CertificateRowCount(rowCount) == kGenericCertificateRows) {
        return {LanguageText(TextId::CertificateIdentification),
                LanguageText(TextId::CertificateAddress),
                LanguageText(TextId::CertificateObservations)};
    }
    // Same order as kNimbo below: the second name here labels the value stored in
    // AnalogueCH5Transmitter. Reordering one list alone would put values under the wrong label.
    return {"Analogue Transmitter",
            "Analogue Channel 5 Transmitter",
            "Digital Transmitter",
            "FM Transmitter",
            "DAB Transmitter",
            "Satellite Position One",
            "Satellite Position Two",
            "Project Engineer",
            "Site Address",
            "Engineers Name",
            "On Behalf of"};
}

// The lists are static, so the returned reference stays valid after the call. Changing a name here
// means that rows saved under the old name are no longer found.
const std::vector<std::string>& CertificateElements(int rowCount) {
    static const std::vector<std::string> kGeneric = {"Identification", "Address", "OBS"};
    static const std::vector<std::string> kNimbo = {"AnalogueTransmitter", "AnalogueCH5Transmitter",
                                                    "DigitalTransmitter",  "FMTransmitter",
                                                    "DABTransmitter",      "SatPosOne",
                                                    "SatPosTwo",           "ProjectEngr",
                                                    "SiteAddress",         "EngrName",
                                                    "OnBehalfOf"};
    return CertificateRowCount(rowCount) == kGenericCertificateRows ? kGeneric : kNimbo;
}

std::string CertificateRoot(int rowCount) {
    return CertificateRowCount(rowCount) == kGenericCertificateRows ? "GenericReport"
                                                                    : "NimboReport";
}

std::string GenericCertificatePath() {
    return (std::filesystem::path(g_strUserFolder) / "ConfigFiles" / "Generic_Config.xml").string();
}

std::string NimboCertificatePath() {
    return (std::filesystem::path(g_strUserFolder) / "ConfigFiles" / "Nimbo_Config.xml").string();
}

CertificateLoad LoadCertificateRows(const std::string& path, int rowCount) {
    CertificateLoad load;
    const XmlReadResult read = ReadXmlFile(path, CertificateRoot(rowCount));
    // A file that parses but lacks the form's root is not an error here; its rows are still looked
    // up and the load succeeds. Other codes, a missing file included, return with ok false and no
    // rows.
    if (read.code != kXmlNoError && read.code != kXmlFirstTagNotFound) {
        load.error = ReadFailureText(path, read);
        return load;
    }
    const XmlTreeNode& root = read.node;
    for (const std::string& element : CertificateElements(rowCount)) {
        load.rows.push_back(XmlTreeNode::ChildByName(root, element).Text());
    }
    load.ok = true;
    return load;
}

int SaveCertificateRows(const std::string& path, int rowCount,
                        const std::vector<std::string>& rows) {
    const std::vector<std::string>& elements = CertificateElements(rowCount);
    XmlTreeNode document;
    if (CertificateRowCount(rowCount) == kGenericCertificateRows) {
        document = NewDocument();
    } else {
        // Read without a root name, so that a file lacking NimboReport still loads and can be
        // given one below.
        const XmlReadResult read = ReadXmlFile(path);
        if (read.code == kXmlFileNotFound) {
            document = NewDocument();
        } else if (read.code != kXmlNoError) {
            // Returning before the write leaves a file that does not parse as it is on disk.
            return read.code;
        } else {
            document = read.node;
        }
    }
    // The node in hand may be the root element itself or a node above it. Without this test a root
    // in hand would get a second root nested inside it.
    const bool isRoot =
        document.HasName() && XmlNamesEqual(document.Name(), CertificateRoot(rowCount));
    const XmlTreeNode root = isRoot ? document : ChildOrNew(document, CertificateRoot(rowCount));
    for (size_t i = 0; i < elements.size(); ++i) {
        XmlTreeNode::SetText(ChildOrNew(root, elements[i]), RowAt(rows, i));
    }
    return XmlTreeNode::WriteFile(path, document);
}
