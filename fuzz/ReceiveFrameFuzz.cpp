// The two roads that collect a file frame from the instrument: the link's receive (the frame of
// CEquipmentCommands::ReceiveFile) and the resource window's (ResReceiveFile), on a real
// pseudo-terminal. The first input byte picks the road; the rest is what the instrument sends
// after its XON, XOFF and ACK. Whatever it sends, a receive reported whole has stored exactly the
// content the frame's header declares, and nothing else, and nothing but XON followed the frame.
#include "FuzzInput.h"
#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "link/EquipmentCommands.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "resources/EquipmentToPcJob.h"
#include "resources/RecordingResourceView.h"
#include "resources/ResourceLink.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The instrument's side of the link, a data folder, and a timing table whose waits last a few
// milliseconds; made once.
class Instrument {
public:
    Instrument() {
        char path[256];
        if (::openpty(&m_master, &m_slave, path, nullptr, nullptr) != 0)
            std::abort();
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        g_bLogEnabled = false;
        g_strUserFolder = m_data.Path().string();
        fs::create_directories(m_data.Path() / "GetResource");
        std::ofstream(m_data.Path() / "Resource.xml")
            << "<?xml version=\"1.0\"?>\n<Resource><1>Binary</1><2>" << g_strUserFolder
            << "</2></Resource>\n";
        fs::create_directories(m_data.Path() / "Resource/VARDEX-II/Text");
        LinkTiming timing = LinkTiming::Scaled(1000);
        timing.xonTimeoutMs = 3;
        timing.ackTimeoutMs = 3;
        timing.receiveStallMs = 3;
        // Long enough for bytes sent right behind a frame to arrive before the receive ends.
        timing.receiveTailMs = 20;
        timing.scalePercent = 0;
        SetLinkTiming(timing);
        EquipmentIdentity identity;
        identity.name = "TV-VARDEX-II";
        identity.port = path;
        identity.baudRate = 115200;
        identity.commandType = 1;
        identity.familyId = 20;
        g_pEquipmentInfo->SetIdentity(identity);
    }
    ~Instrument() {
        g_SerialPort.Close();
        ::close(m_slave);
        ::close(m_master);
    }
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    const fs::path& DataFolder() const { return m_data.Path(); }

    // An open port with nothing waiting on either side.
    void Reset() const {
        if (!g_SerialPort.IsOpen())
            CEquipmentCommands().OpenPort(g_pEquipmentInfo->Identity().port);
        g_SerialPort.Purge();
        char buffer[4096];
        while (::read(m_master, buffer, sizeof buffer) > 0) {
        }
    }

    // Sends the bytes as the port takes them, until they are all gone or the receive is over.
    void Send(std::string_view bytes, std::stop_token over) const {
        size_t sent = 0;
        while (sent < bytes.size() && !over.stop_requested()) {
            const ssize_t written = ::write(m_master, bytes.data() + sent, bytes.size() - sent);
            if (written > 0) {
                sent += static_cast<size_t>(written);
                continue;
            }
            pollfd ready{m_master, POLLOUT, 0};
            ::poll(&ready, 1, 1);
        }
    }

private:
    FuzzFolder m_data;
    int m_master = -1;
    int m_slave = -1;
};

// What the frame's header declares: after white space, three characters, L as eight hexadecimal
// digits, then L - 4 bytes of content and 4 trailing bytes. Nothing when the bytes hold no such
// frame.
struct DeclaredFrame {
    std::string content;
    size_t end = 0; // where the frame's last trailing byte ends
};

std::optional<DeclaredFrame> Declared(std::string_view frame) {
    const size_t start = frame.find_first_not_of(" \t\r\n\v\f");
    if (start == std::string_view::npos || frame.size() < start + 11)
        return std::nullopt;
    uint64_t length = 0;
    for (const char digit : frame.substr(start + 3, 8)) {
        if (!std::isxdigit(static_cast<unsigned char>(digit)))
            return std::nullopt;
        length = length * 16 + static_cast<uint64_t>(std::stoi(std::string(1, digit), nullptr, 16));
    }
    if (length < 4 || frame.size() - start - 11 < length)
        return std::nullopt;
    return DeclaredFrame{std::string(frame.substr(start + 11, length - 4)), start + 11 + length};
}

std::string FileText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Instrument instrument;
    if (size == 0)
        return 0;
    const bool resourceRoad = (data[0] & 1) != 0;
    const std::string_view frame = FuzzText(data + 1, size - 1);
    const fs::path stored = resourceRoad
                                ? instrument.DataFolder() / "Resource/VARDEX-II/Text/LOG.csv"
                                : instrument.DataFolder() / "GetResource/LOG.TXT";
    fs::remove(stored);
    instrument.Reset();
    g_bTransferRunning = true;
    g_bResTransferActive = true;

    const std::string talk = std::string{kXon, kXoff, kAck} + std::string(frame);
    std::string result;
    {
        std::jthread peer([&](std::stop_token over) { instrument.Send(talk, over); });
        RecordingResourceView view;
        result = resourceRoad
                     ? ResReceiveFile(view, 0, "*?CV05LOG.TXT", "VARDEX-II", "", "Text", {})
                     : CEquipmentCommands().ReceiveFile("LOG.TXT", "05", "T");
    }
    const bool whole = result == (resourceRoad ? "Success" : "SUCCESS");
    FuzzCheck(whole == fs::exists(stored), "a file stored though the receive failed: " + result);
    if (whole) {
        const std::optional<DeclaredFrame> declared = Declared(frame);
        FuzzCheck(declared.has_value(), "a receive reported whole without a whole frame");
        FuzzCheck(FileText(stored) == declared->content, "the stored content is not the frame's");
        FuzzCheck(frame.substr(declared->end).find_first_not_of(kXon) == std::string_view::npos,
                  "a receive reported whole though other bytes than XON followed the frame");
    }
    return 0;
}
