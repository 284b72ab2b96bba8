// The order in which the port scan numbers the machine's serial devices.
#include "link/SerialPortList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class SerialPortListTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() / ("velmora3-ports-" + std::to_string(getpid()));
        fs::create_directories(m_root / "dev");
        fs::create_directories(m_root / "class");
        if (const char* saved = std::getenv("VELMORA3_PORTS"))
            m_savedPorts = saved;
        unsetenv("VELMORA3_PORTS");
    }
    void TearDown() override {
        fs::remove_all(m_root);
        if (m_savedPorts)
            setenv("VELMORA3_PORTS", m_savedPorts->c_str(), 1);
        else
            unsetenv("VELMORA3_PORTS");
    }
    void AddDevice(const std::string& name) { std::ofstream(m_root / "dev" / name); }
    void AddUart(const std::string& name, int type) {
        AddDevice(name);
        fs::create_directories(m_root / "class" / name);
        std::ofstream(m_root / "class" / name / "type") << type << "\n";
    }
    std::string Dev() const { return (m_root / "dev").string(); }
    std::vector<std::string> List() const {
        return ListSerialPortsIn(Dev(), (m_root / "class").string());
    }

    fs::path m_root;
    std::optional<std::string> m_savedPorts;
};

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
    setenv("VELMORA3_PORTS", "/dev/pts/7::/tmp/sim-b:", 1);
    EXPECT_EQ(ListSerialPorts(), (std::vector<std::string>{"/dev/pts/7", "/tmp/sim-b"}));
    EXPECT_EQ(SerialPortByNumber(1), "/dev/pts/7");
    EXPECT_EQ(SerialPortByNumber(2), "/tmp/sim-b");
    EXPECT_EQ(SerialPortByNumber(3), "");
    EXPECT_EQ(SerialPortByNumber(0), "");
}

TEST_F(SerialPortListTest, MissingFolderGivesNoPorts) {
    EXPECT_TRUE(ListSerialPortsIn((m_root / "absent").string(), "/nonexistent").empty());
}

} // namespace
