#pragma once
// The serial devices of the machine in the order the port scan numbers them (1..ComPort).
#include <string>
#include <vector>

// VELMORA3_PORTS (device paths separated by ":") when set and not empty; otherwise the devices
// of /dev: ttyUSB*, then ttyACM*, then the ttyS* that have a UART behind them, each group in
// natural order (ttyUSB2 before ttyUSB10).
std::vector<std::string> ListSerialPorts();

// The same walk over other folders: `devFolder` stands for /dev, `ttyClassFolder` for
// /sys/class/tty (where a ttyS* port's "type" file tells whether hardware is there).
std::vector<std::string> ListSerialPortsIn(const std::string& devFolder,
                                           const std::string& ttyClassFolder);

// The device of scan number `number` (1 = the first of ListSerialPorts()); empty when the
// machine has fewer ports.
std::string SerialPortByNumber(int number);
