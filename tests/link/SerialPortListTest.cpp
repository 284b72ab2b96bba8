// The order in which the port scan numbers the machine's serial devices.
#include "link/SerialPortList.h"

#include "support/ProcessState.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The environment is put back by the guard; the day log of the folders takes the port lines.
class SerialPortListTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = m_folders.Root();
        fs::create_directories(m_root / "dev");
        fs::create_directories(m_root / "class");
        // A list inherited from the shell would stand in for the machine's ports, so each test
        // starts without the variable and sets its own where it needs one.
        unsetenv("VELMORA3_PORTS");
    }
    void AddDevice(const std::string& name) { std::ofstream(m_root / "dev" / name); }
    // The device node alone does not make a ttyS port count: the number in class/<name>/type
    // decides, and 0 keeps the port out of the list.
    void AddUart(const std::string& name, int type) {
        AddDevice(name);
        fs::create_directories(m_root / "class" / name);
        std::ofstream(m_root / "class" / name / "type") << type << "\n";
    }
    std::string Dev() const { return (m_root / "dev").string(); }
    std::vector<std::string> List() const {
        return ListSerialPortsIn(Dev(), (m_root / "class").string());
    }

    const ProcessStateGuard m_processState;
    TestFolders m_folders{"ports"};
    fs::path m_root;
};

// Numbers compare by value, so ttyUSB2 comes before ttyUSB10, which plain text order would
// reverse. ttyUSB without a number, tty1 and console stay out.
TEST_F(SerialPortListTest, UsbThenAcmThenRealUartsInNaturalOrder) {
    for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "tty1", "ttyUSB", "console"})
        AddDevice(name);
    AddUart("ttyS1", 0); // a slot without a UART
    AddUart("ttyS0", 4);
    AddUart("ttyS12", 4);
    AddUart("ttyS3", 4);
    const std::vector<std::string> expected = {
        Dev() + "/ttyUSB2", Dev() + "/ttyUSB10", Dev() + "/ttyACM0",
        Dev() + "/ttyS0",   Dev() + "/ttyS3",    Dev() + "/ttyS12",
    };
    EXPECT_EQ(List(), expected);
}

TEST_F(SerialPortListTest, EnvironmentListReplacesTheMachinesPorts) {
    AddDevice("pts7");
    AddDevice("sim-b");
    const std::string first = Dev() + "/pts7", second = Dev() + "/sim-b";
    // The value reads first::second: with an empty item in the middle and one at the end. Both are
    // dropped, so the second device gets number 2 and not 3.
    setenv("VELMORA3_PORTS", (first + "::" + second + ":").c_str(), 1);
    EXPECT_EQ(ListSerialPorts(), (std::vector<std::string>{first, second}));
    EXPECT_EQ(SerialPortByNumber(1), first);
    EXPECT_EQ(SerialPortByNumber(2), second);
    // Numbers count from 1; 0 and a number past the end give an empty path.
    EXPECT_EQ(SerialPortByNumber(3), "");
    EXPECT_EQ(SerialPortByNumber(0), "");
    EXPECT_EQ(LogEntries(), std::vector<std::string>{});
}

// The scan would find nothing there and show only "Auto"; the log says why.
TEST_F(SerialPortListTest, ANamedDeviceThatDoesNotExistIsLoggedAndKeepsItsNumber) {
    AddDevice("ttyHere");
    const std::string here = Dev() + "/ttyHere", gone = Dev() + "/ttyGone",
                      dangling = Dev() + "/ttyLink";
    // The link itself exists but its target does not, and that counts as a missing device.
    fs::create_symlink(Dev() + "/ttyUnplugged", dangling);
    setenv("VELMORA3_PORTS", (gone + ":" + here + ":" + dangling).c_str(), 1);
    // Missing devices stay in the list, so the present one keeps number 2.
    EXPECT_EQ(ListSerialPorts(), (std::vector<std::string>{gone, here, dangling}));
    const std::string line = "Serial port named in VELMORA3_PORTS does not exist : ";
    EXPECT_EQ(LogEntries(), (std::vector<std::string>{line + gone, line + dangling}));
}

TEST_F(SerialPortListTest, MissingFolderGivesNoPorts) {
    EXPECT_TRUE(ListSerialPortsIn((m_root / "absent").string(), "/nonexistent").empty());
}

} // namespace
