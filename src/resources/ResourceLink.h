#pragma once
// The link routines of resource transfers and of the update engine's resource senders, on
// g_SerialPort. They run the command protocol's handshake with their own line limit and log
// wording; the abortable waits also end when g_bResTransferActive is cleared, and every wait
// ends when the job on this thread is asked to stop.
#include <atomic>
#include <cstddef>
#include <string>

// A resource file moves between the PC and the instrument; clearing it stops the abortable waits.
extern std::atomic<bool> g_bResTransferActive;
// The last ResSendQuery answer ended with CR followed by XON: the next query skips its XON wait.
extern std::atomic<bool> g_bResXonSeen;

// The longest command line (with its CR) the senders take; longer ones are refused unsent.
inline constexpr size_t kMaxResourceCommandBytes = 239;

// Single-byte waits; each sets its read time-outs.
std::string ResWaitForXon();                   // "XON" or "ERR"
std::string ResWaitForXonAbortable(int count); // "XON" or "ERR"; at most count + 1 reads
std::string ResWaitForXoffAbortable();         // "XOFF" or "ERR"; at most 51 reads
std::string ResWaitForAck();                   // "ACK", "NAK" or "ERR"

// The answer without CR and XON bytes, or "ErrXON", "ErrXOFF", "ErrNAK".
std::string ResSendQuery(const std::string& command);
// "ACK", or "ErrXON", "ErrXOFF", "ErrACK".
std::string ResSendCommand(const std::string& command);
// True on ACK.
bool ResSendCommandChecked(const std::string& command);
// XON, the count + 1 bytes of the buffer (the block and its checksum), XOFF, ACK; true on ACK.
bool ResSendBlock(size_t count, const unsigned char* buffer);
bool ResSendBlockAbortable(size_t count, const unsigned char* buffer);

// Opens g_SerialPort at the record's port when it is closed, at LinkBaudRate of the record's
// baud (LinkSession::OpenAtRecordWhenClosed).
void ResOpenPort();
// Opens the port again at the record's port at 230400 baud; gives the configured baud.
int ResReopenAt230400();
void ResClosePort();
