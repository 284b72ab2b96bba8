#pragma once
// The update operations of the instrument link: update packages, and the senders of firmware
// images and resource files. They use the link given at construction; one object serves one run,
// and keeps only whether the instrument was found to be the detected one.
#include <string>

class CProInterpreter;
class IUpdateLink;

// The name of the package description a run of the folder reads: the last name in listing order
// that contains ".INI" (any case); empty when there is none.
std::string PackageDescriptionName(const std::string& packageFolder);

class CEquipmentUpdate {
public:
    // Uses the program's link.
    CEquipmentUpdate();
    explicit CEquipmentUpdate(IUpdateLink& link);

    // Looks the instrument up in the program folder's INI.xml and runs its package.
    int UpdateFromIniPackage(CProInterpreter* interpreter, const std::string& packageFolder);
    // Reads the folder's package description for the model and runs the script it names.
    int ProcessIniFile(CProInterpreter* interpreter, const std::string& packageFolder,
                       const std::string& modelName);

    // Image senders: the argument is the image file of the package folder, then the line prefix.
    // A stop, also one that cuts a line's handshake short, gives 10 after the line written whole.
    int TransmitMotorolaFile(const std::string& argument, const std::string& packageFolder);
    int TransmitIntelHexFile(const std::string& argument, const std::string& packageFolder);

    // Block senders: "Success", "UPDATE_STOP" (also when a stop cut a block's handshake short)
    // or "Error".
    std::string SendResourceFile(const std::string& path, const std::string& fileName,
                                 const std::string& folderCode);
    std::string SendResourceFileBootMode(const std::string& folderCode, const std::string& fileName,
                                         const std::string& path);

    // ConfirmFirmwareTarget, once per object: before the first image line or BOOT-mode block.
    int ConfirmTarget();

private:
    enum class ImageFormat { Motorola, IntelHex };
    enum class BlockMode { Normal, Boot };

    int TransmitImage(ImageFormat format, const std::string& argument,
                      const std::string& packageFolder);
    void RestoreLinkAfterAbort(ImageFormat format);
    int AbortImage(ImageFormat format);
    std::string SendBlocks(BlockMode mode, const std::string& path, const std::string& fileName,
                           const std::string& folderCode);

    IUpdateLink& m_link;
    bool m_targetConfirmed = false;
};
