#pragma once
// The handshaked command protocol of the instrument, on g_SerialPort and the instrument record.
// Every routine reports by a result word ("ACK", "NAK", "ERR", "SUCCESS", "PROTXON", "PROTXFF",
// "PROTXOFF", "ErrXON", "ErrXOFF", "ErrACK", "ErrNAK", "ReceiveError", or empty) and writes the
// protocol's log lines. Texts are UTF-8 here and Windows-1252 on the wire. Once the job on the
// calling thread is asked to stop, every wait gives up at once and nothing more is written; the
// step that was cut is not logged as a failure of the instrument.
#include <cstddef>
#include <functional>
#include <span>
#include <string>

inline constexpr char kXon = 0x11;
inline constexpr char kXoff = 0x13;
inline constexpr char kAck = 0x06;
inline constexpr char kNak = 0x15;
inline constexpr char kCr = 0x0D;

// The longest command that fits the instrument's line buffer (254 characters, CR and zero).
inline constexpr size_t kMaxCommandBytes = 254;
// Size of the blocks of SendFixedBlock.
inline constexpr size_t kFixedBlockSize = 51;
// Largest file frame that ReceiveFile accepts.
inline constexpr unsigned long long kMaxReceiveFrameBytes = 64ull * 1024 * 1024;

// Reads one byte at a time under the XON time-out until XON: at most count + 1 reads.
// "XON" or "ERR".
std::string WaitForXon(int count);
// CEquipmentCommands::WaitForXoff with count 50.
std::string WaitForXoff();
// One read under the ACK time-out: "ACK", "NAK" or "ERR".
std::string WaitForAckNak();

// Writes command + CR first, then (unless skipXon) waits for one XON, then XOFF and ACK; pauses
// and returns the answer as read, CR and XON bytes included. skipXon is updated from the answer:
// the byte after its last CR being XON sets it, anything else clears it; no CR leaves it.
// Failures: "ErrXON", "ErrXOFF", "ErrNAK".
std::string SendQueryWithAnswer(bool& skipXon, const std::string& command);
// XON, command + CR (not trimmed), XOFF, ACK. "ACK", or "ErrXON", "ErrXOFF", "ErrACK".
std::string SendCommandLine(const std::string& command);
// XON, the 51 bytes, XOFF, ACK; true when acknowledged.
bool SendFixedBlock(std::span<const unsigned char, kFixedBlockSize> block);
// "Result for the command " + command + " : " + result.
void LogCommandResult(const std::string& command, const std::string& result);
// Opens g_SerialPort again at the record's port and baud (LinkSession::OpenAtRecord).
void ReopenSerialPort();

// Why a query with an echo gave no value: the instrument refused the command (NAK), or the
// exchange failed or brought no answer of the instrument's form.
enum class ValueFault { None, Refused, NoValue };
struct ValueAnswer {
    std::string value; // the result word when there is a fault
    ValueFault fault = ValueFault::None;
};

// Whether a failed step of a query writes its log line: a poller that meets the same failure query
// after query writes it once.
enum class FailureLine { Logged, Quiet };

// Whether a measurement answer (cleaned, its echo included) holds the value its query asks for.
using AnswerCheck = std::function<bool(const std::string& answer)>;

class CEquipmentCommands {
public:
    virtual ~CEquipmentCommands() = default;

    // Single-byte waits; each makes at most count + 1 reads.
    std::string WaitForXoff(int count); // "XOFF" or "ERR"
    // "ACK", "NAK", or "ERR" (an XON at once, or count + 1 reads without ACK or NAK).
    std::string WaitForAck(int count);

    // Handshaked commands and queries: XON, the line, XOFF, ACK, stopping at the first step that
    // fails with one log line. All but SendDataLine open the port when it is closed
    // (LinkSession::ReopenWhenClosed): the record's, or the one the job could not open. Results
    // for no XON / no XOFF / NAK / no ACK / success:
    //   SendTestCommand   PROTXON / PROTXFF / NAK / "" / ACK      (command sent as passed)
    //   AskEquipment      PROTXON / PROTXFF / NAK / "" / answer   (26 XON, 151 XOFF, 11 ACK reads;
    //                     an empty answer is NAK)
    //   SendCommand       PROTXON / PROTXFF / NAK / ERR / SUCCESS
    //   QueryEquipment    PROTXON / PROTXFF / NAK / NAK / cleaned answer (15 bytes after 250 ms)
    //   QueryValue        ERR on every failure and for an empty or garbled answer; else the
    //                     answer, echo gone
    //   QueryMeasurement  as QueryEquipment (23 bytes after 300 ms)
    //   SendDataLine      PROTXON / PROTXOFF / NAK / "" / SUCCESS (the line goes as it is)
    //   SendForcedCommand (no XON step) PROTXFF / NAK / ERR / SUCCESS
    // Commands are trimmed unless noted; one longer than kMaxCommandBytes is not sent and gives
    // the no-XON result. Answers are cleaned of CR and XON; "echo" answers lose the instrument's
    // echo (3 characters for command type 0, 4 otherwise) and must be the echo, the value and a
    // CR (LinkIo.h AnswerValue): any other answer is garbled, logged and counted as empty.
    std::string SendTestCommand(const std::string& command);
    std::string AskEquipment(const std::string& command);
    std::string SendCommand(const std::string& command);
    std::string QueryEquipment(const std::string& command);
    std::string QueryValue(const std::string& command);
    // QueryValue whose failed handshake gives its word ("PROTXON", "PROTXFF", "NAK") and whose
    // empty or garbled answer gives the empty text.
    std::string QueryName(const std::string& command);
    // QueryValue that also tells a refused command from one that brought no value.
    ValueAnswer QueryValueAnswer(const std::string& command);
    // With a check, an answer cut short (no CR at its end) or refused by the check is garbled:
    // one "Garbled answer" line (none when quiet) and the empty answer, never a result line.
    std::string QueryMeasurement(const std::string& command,
                                 FailureLine failureLine = FailureLine::Logged,
                                 const AnswerCheck& check = {});
    std::string SendDataLine(const std::string& line);
    std::string SendForcedCommand(const std::string& command);
    // Writes "*" and waits for XOFF (21 reads) and one ACK read; false when no XOFF came.
    bool CheckEquipmentResponds();

    // Writes without handshake (opening the port when closed).
    void WriteCommand(const std::string& command);
    // Writes, then logs what comes back within the ACK time-out and purges the port.
    void SendRawCommand(const std::string& command);
    // Waits the seconds, then logs what came meanwhile. A stop request ends the wait, and then
    // nothing is read.
    void WaitFlushing(int seconds);

    // Port handling, through the link session. OpenPort opens g_SerialPort at the port and the
    // record's baud (LinkBaudRate); failures leave it closed and show in the next wait.
    // SwitchBaudRate opens it at the record's port at 230400 when asked for 230400, else 115200.
    void OpenPort(const std::string& port);
    void ClosePort(const std::string& unused = {});
    void SwitchBaudRate(int baud);

    // Asks the instrument for one file ("*?CV" for type "T", "*?FL" otherwise) and stores its
    // content as GetResource/<fileName> in the data folder. "SUCCESS", "PROTXON", "PROTXFF",
    // "NAK", "ReceiveError" (also for a frame whose bytes run on past its declared length; no
    // part of the file is then stored), or empty when g_bTransferRunning was cleared or the job
    // on this thread was asked to stop (within one stop-check interval of the timing table).
    std::string ReceiveFile(const std::string& fileName, const std::string& folderCode,
                            const std::string& type);

    void LogXonNotReceived(const std::string& command);
    void LogXoffNotReceived(const std::string& command);
    void LogNakReceived(const std::string& command);
};
