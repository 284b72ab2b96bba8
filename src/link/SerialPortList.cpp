/*
 * Walks the device folder and puts the ports it finds into a fixed order, from which a scan number
 * is turned into a device path. A list in the environment takes the place of the walk entirely.
 * Names are sorted within one prefix at a time, and ttyS nodes must also show a UART. Nothing is
 * kept between calls, so the same number can mean another device after one is plugged in or
 * removed.
 */
#include "link/SerialPortList.h"

#include "core/DayLog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <tuple>
#include <unistd.h>

namespace {

// ttyUSB2 before ttyUSB10: the number at the end counts as a number.
bool NaturalLess(const std::string& a, const std::string& b) {
    auto split = [](const std::string& name) {
        size_t digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
            --digits;
        std::string stem = name.substr(0, digits);
        std::string number = name.substr(digits);
        // For a number of zeros only, the search gives npos and min turns that into the whole
        // length, so ttyS0 ends with an empty number and sorts before ttyS1.
        number.erase(0, std::min(number.find_first_not_of('0'), number.size()));
        // Without leading zeros the longer number is the larger: ttyUSB2 gives length 1 and
        // ttyUSB10 length 2, which decides before the digits are compared as text. Nothing is
        // converted to an integer, so long numbers cannot overflow.
        return std::make_tuple(stem, number.size(), number);
    };
    return split(a) < split(b);
}

std::vector<std::string> DevicesStartingWith(const std::string& devFolder,
                                             const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(devFolder, error)) {
        const std::string name = entry.path().filename().string();
        const bool numbered =
            name.size() > prefix.size() && std::isdigit(static_cast<unsigned char>(name.back()));
        if (name.rfind(prefix, 0) == 0 && numbered)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

// A ttyS* node exists for every possible UART slot; only those with a UART type are ports.
bool HasUart(const std::string& devicePath, const std::string& typeFile) {
    std::ifstream type(typeFile);
    int uartType = 0;
    // A readable type file settles the matter; the device itself is opened only when the file
    // yields no number.
    if (type >> uartType)
        return uartType != PORT_UNKNOWN;
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming the controlling terminal.
    int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    serial_struct info{};
    bool known = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return known;
}

// A named device that is not there is kept in the list (the numbers stay as given) and logged,
// since the scan would only find nothing at it.
std::vector<std::string> PortsFromEnvironment(const char* list) {
    std::vector<std::string> ports;
    std::string text(list);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = std::min(text.find(':', start), text.size());
        // Empty entries, as in a::b, are dropped and take no number.
        if (end > start)
            ports.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& port : ports)
        if (::access(port.c_str(), F_OK) != 0)
            WriteLog("Serial port named in VELMORA3_PORTS does not exist : " + port);
    return ports;
}

} // namespace

std::vector<std::string> ListSerialPortsIn(const std::string& devFolder,
                                           const std::string& ttyClassFolder) {
    std::vector<std::string> ports;
    for (const char* prefix : {"ttyUSB", "ttyACM"})
        for (const std::string& name : DevicesStartingWith(devFolder, prefix))
            ports.push_back(devFolder + "/" + name);
    for (const std::string& name : DevicesStartingWith(devFolder, "ttyS")) {
        const std::string path = devFolder + "/" + name;
        if (HasUart(path, ttyClassFolder + "/" + name + "/type"))
            ports.push_back(path);
    }
    return ports;
}

std::vector<std::string> ListSerialPorts() {
    const char* list = std::getenv("VELMORA3_PORTS");
    if (list && *list)
        return PortsFromEnvironment(list);
    return ListSerialPortsIn("/dev", "/sys/class/tty");
}

std::string SerialPortByNumber(int number) {
    const std::vector<std::string> ports = ListSerialPorts();
    // 0 has to be refused here: it would pass the size test and then index before the first port.
    if (number < 1 || static_cast<size_t>(number) > ports.size())
        return {};
    return ports[static_cast<size_t>(number) - 1];
}
