#pragma once
// A simulated instrument on a real pseudo-terminal. The simulator serves the master side on its
// own thread; the code under test opens SlavePath() like any serial device. Start several to
// have several instruments on several ports.
//
// Behaviour:
// - Silent unless the port runs at the instrument's baud (a host at another baud gets nothing
//   and what it sends is ignored). "*SB<baud>" switches the instrument's baud after its ACK.
// - XON every XonIntervalMs while idle, but only while the host has read what came before, so
//   stale XONs never pile up in the port (unless SetIdleXonsPileUp asks for them).
// - A CR-terminated line gets XOFF and then ACK or NAK at once; XON follows a few ms later.
//   Queries ("*?...") get XOFF ACK, then echo (3 characters of the query for command type 0, 4
//   for type 1) + value + CR + XON. Unknown queries answer an empty value.
// - The password commands "*8613&" and "*27491&" are accepted; any other "*<digits>&" gets NAK.
// - "*?FL"/"*?CV" + folder code (2 characters) + name: ACK, then the file frame: "*FL" or "*CV",
//   L as 8 upper-case hexadecimal digits (L = content + 4), the content, and the 16-bit sum of the
//   content as 4 hexadecimal digits. An unknown file gets NAK.
// - "*FL"/"*LR" resource headers (length, block size, folder, name) are acknowledged and the
//   blocks that follow (block size + 1 bytes, checksum at the data's end) are taken and checked;
//   a bad checksum gets NAK. A transfer that gets no byte for kSimAbandonTransferMs is given up
//   when the next byte comes, the block under way with it: that byte starts a command line.
// - A line holding an S-record or Intel-HEX record after its prefix is checked: ACK when valid,
//   NAK when its length or checksum is wrong. An image that carries its version (ImageVersion)
//   becomes the firmware once its end record has come: the version query answers it, and a
//   BOOT-mode instrument starts normally, under its family's name.
// - A BOOT-mode instrument answers only the name query and kSimDemoQuery (SimProfiles.h, "DEMO");
//   other queries get NAK.
// - A command it knows in a form it cannot read (a folder query or delete cut short, a baud it
//   cannot run at, a frequency that is no number) gets NAK.
// - Every other command line gets ACK.
#include "support/SimMonitor.h"
#include "support/SimProfiles.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// How long the instrument waits for the next byte of a file it is sent before it gives the file
// up, unless SetAbandonTransferAfterMs says otherwise.
inline constexpr int kSimAbandonTransferMs = 1500;

struct SimReceivedFile {
    std::string header; // "*FL" or "*LR"
    std::string folderCode;
    std::string name;
    uint32_t declaredLength = 0;
    uint32_t blockSize = 0;
    int blocks = 0;   // blocks acknowledged
    std::string data; // data bytes of the acknowledged blocks
    bool complete = false;
};

class InstrumentSimulator {
public:
    explicit InstrumentSimulator(SimProfile profile = VardexIIProfile());
    ~InstrumentSimulator();
    InstrumentSimulator(const InstrumentSimulator&) = delete;
    InstrumentSimulator& operator=(const InstrumentSimulator&) = delete;

    // False when no pseudo-terminal could be made.
    bool IsRunning() const;
    const std::string& SlavePath() const { return m_slavePath; }
    // Ends the thread and closes the terminal; harmless twice.
    void Stop();
    // Closes the master side: the host's port hangs up and the device path disappears.
    void PullCable();

    SimProfile Profile() const;
    void SetProfile(SimProfile profile);
    // The value a query answers after its echo, in place of the profile's.
    void SetQueryAnswer(const std::string& query, std::string value);
    // A file the instrument can send for "*?FL"/"*?CV".
    void AddInstrumentFile(const std::string& folderCode, const std::string& name,
                           std::string content);
    void SetXonIntervalMs(int milliseconds);
    // Idle XONs keep coming whether or not the host reads them, and before any program has opened
    // the port (at whatever baud it is set to), as an adapter keeps what the instrument sent.
    void SetIdleXonsPileUp(bool on);

    // Fault switches; each may be changed while the simulator runs.
    void SetNoXon(bool on); // no idle XON, no XON after replies and answers
    // SetNoXon(true) between two exchanges of the host: an idle XON already sent and not yet read
    // is taken back, else the host's next exchange would take it for its own.
    void SetNoXonBetweenExchanges();
    void SetNoXoff(bool on);               // command lines are recorded but get no reply at all
    void SetNak(bool on);                  // every line and block gets NAK
    void SetNakAtLine(int line);           // the line-th command line from now gets NAK (0: off)
    void SetRefusedLine(std::string line); // every command line equal to it gets NAK ("": off)
    void SetNakAtBlock(int block);         // the block-th resource block from now gets NAK (0: off)
    void SetJunkBeforeAck(std::string junk);   // bytes between XOFF and ACK/NAK
    void SetAnswerDelayMs(int milliseconds);   // query answers and file frames come this late
    void SetOversizeAnswer(size_t extraBytes); // query values get this many 'Z' appended
    // A line that garbles every answer byte (echo and value, never the handshake bytes or the
    // answer's CR) into bytes of the upper half: the answer keeps its length and form.
    void SetGarbledAnswers(bool on);
    // A hostile instrument: what it sends is mangled chunk by chunk (bytes inserted, cut short,
    // dropped, delayed, followed by a flood), at random moments drawn from the seed, so a run
    // repeats. 0: off.
    void SetChaos(uint32_t seed);
    // File frames come in pieces cut at these frame offsets: each piece after the host has read
    // the one before and gapMs have passed.
    void SetFrameSplit(std::vector<size_t> cuts, int gapMs);
    // After afterFrameBytes of the next file frames, count lone XON bytes, each sent when the
    // host has read the one before and gapMs have passed; then the rest of the frame.
    void SetLoneXonRun(int count, size_t afterFrameBytes, int gapMs);
    // Nothing at all is sent while stalled; what was due is sent when the stall ends.
    void SetStalled(bool on);
    // The next command line that begins with this stalls the simulator before it is answered: the
    // reply goes when the stall ends ("": off).
    void SetStallAtLine(std::string prefix);
    // File frames stop after this many bytes and the simulator stalls (0: off).
    void SetStallFrameAfter(size_t bytes);
    // A file send that gets no byte for this long is given up, and the instrument takes command
    // lines again (0: it waits for the rest of the block and the file for ever).
    void SetAbandonTransferAfterMs(int milliseconds);

    // The file system (SimFileStore.cpp): files by folder code, listed by "*?FI" + code (count) and
    // "*?FI" + code + index (entry), deleted by "*FD" + code + name (NAK when absent), filled by
    // complete "*FL"/"*LR" sends ("*LR" paths land in "12" or "18"; an "*FL" into "13" gets
    // ".TSI"). "*BO" enters BOOT mode, "*RA" leaves it at the baud of before.
    // Seeds files from a tree with one folder per code ("0A", "12", ...) holding its files.
    void SeedFilesFromTree(const std::string& root);
    // A few files per kind, for trying the program.
    void SeedDemoFiles();
    // The names of a folder, in listing order; the content of one file.
    std::vector<std::string> FolderFiles(const std::string& folderCode) const;
    std::optional<std::string> FileContent(const std::string& folderCode,
                                           const std::string& name) const;
    void SetCountQueryFailures(int count); // the next count queries answer "Err"
    // After `after` more entry queries have been answered, the next `count` answer "Err".
    void SetEntryQueryFailures(int count, int after = 0);
    // The length field of the next file frames (8 characters) is this text instead ("": off).
    void SetFrameLengthText(std::string text);
    // The next file frames are these bytes in place of the file's frame ("": off).
    void SetFrameText(std::string bytes);
    // The next file frames carry this many bytes more than the file holds, counted in their
    // length: an instrument that sends more than it listed (0: off).
    void SetFrameExtraBytes(size_t count);
    void SetDeleteNaks(int count); // the next "*FD" commands get NAK
    // Plan folders (SimPlanFiles.cpp): entries of "01", "02", "04", "05" carry their name as it
    // is; entry k of such a folder answers type "03" (-1: off); two small plans to try.
    void SetPlanEntryType03(int entry);
    void SeedDemoPlans();
    bool InBootMode() const;

    // The monitor (SimMonitor.cpp): "*FR" tunes, "*EM5" starts an identification that "*?AI"
    // reports as running ("1") for a number of polls, "*SA8" sets analogue FM, "*?SA" gives the
    // signal type, "*?EM3" the spectrum answer; readings change with every answer.
    void SetMonitorSignalType(int type); // -1: by the tuned frequency
    void SetIdentificationPolls(int polls);
    void SetStepSignalType(bool on); // every identification steps the type 1..8, then 0 twice
    void SetSpectrumAnswer(std::string answer);
    void SetReadingPrefix(char prefix);           // '!', '<', '>' for every reading; 0: their own
    void SetUnacknowledgedLine(std::string line); // XOFF and a stray byte, no ACK ("": off)
    int TunedKhz() const;

    // Every command line received (without its CR), in order.
    std::vector<std::string> ReceivedLines() const;
    // Takes one command line (without its CR) as if it had come over the wire and returns the
    // bytes queued in reply, which are then not sent: the command reader without a host.
    std::string ReplyToLine(const std::string& line);
    // Waits until at least count lines have come; false on time-out.
    bool WaitForLines(size_t count, int timeoutMs) const;
    // Waits until this line has come `occurrence` times in all; false on time-out.
    bool WaitForLine(const std::string& line, size_t occurrence, int timeoutMs) const;
    // Waits until the file being sent (the last one announced) has this many blocks acknowledged.
    bool WaitForBlocks(int blocks, int timeoutMs) const;
    // The accepted image records (without prefix) and the data bytes of their data records.
    std::vector<std::string> ImageRecords() const;
    std::string ImageData() const;
    std::vector<SimReceivedFile> ReceivedFiles() const;
    void ClearRecords();
    // The baud the host has set on the port, 0 when unknown.
    int HostBaud() const;
    // Bytes sent that the host has not read yet.
    size_t BytesWaitingForHost() const;
    // Waits until at least count bytes wait for the host; false on time-out.
    bool WaitForBytesWaiting(size_t count, int timeoutMs) const;
    // Waits until the simulator has stalled (SetStalled, SetStallFrameAfter) and the host has read
    // everything sent before: the host now waits on a silent line. False on time-out.
    bool WaitForStall(int timeoutMs) const;
    // Waits until the simulator has taken a turn that began at least `delay` from now: it has sent
    // by then whatever was due (an idle XON included), so what it has not sent it held back. False
    // on time-out.
    bool WaitForTurnAfter(std::chrono::milliseconds delay, int timeoutMs) const;
    // Waits until everything the host wrote has been read and judged at the baud of that moment,
    // as a wire would have, so that the host may switch its baud; false on time-out.
    bool WaitUntilHostOutputTaken(int timeoutMs) const;

private:
    using Clock = std::chrono::steady_clock;

    struct Chunk {
        std::string bytes;
        int delayMs = 0;         // after the previous chunk has gone
        bool afterDrain = false; // only once the host has read everything before
        bool stallAfter = false; // the simulator stalls once this chunk has gone
        int newBaud = 0;         // the instrument's baud once this chunk has gone
        bool mangled = false;    // the chaos profile has had its turn
    };

    struct BlockTransfer {
        bool active = false;
        SimReceivedFile file;
        uint32_t remaining = 0;
        std::string buffer;
        Clock::time_point lastByte;
    };

    void Run();
    void AbandonStalledTransfer();
    int PollTimeoutMs(Clock::time_point now) const;
    void SendDue(Clock::time_point now);
    void Mangle(Chunk& chunk);
    bool ChunkDue(const Chunk& chunk, Clock::time_point now) const;
    void QueueIdleXon(Clock::time_point now);
    void SendPiledUpXon(Clock::time_point now);
    void TakeInput(const char* bytes, size_t count);
    void HandleLine(const std::string& line);
    void ReplyTo(const std::string& line);
    void TakeImage();
    bool TakeBlockByte(char byte);
    void FinishBlock();
    void Reply(bool ack, std::string answer = {}, int answerDelayMs = 0);
    void ReplyQuery(const std::string& query);
    void ReplyFileRequest(const std::string& line);
    void StartBlockTransfer(const std::string& line);
    void QueueFrame(std::string frame);
    bool ReplyFileSystem(const std::string& line);
    bool ReplyMonitor(const std::string& line);
    int MonitorSignalType() const;
    std::string MonitorReading(const std::string& query);
    void ReplyFolderQuery(const std::string& line);
    std::string FolderEntryAnswer(const std::string& code, size_t index, std::string name,
                                  size_t size) const;
    void StoreSentFile(const SimReceivedFile& file);
    bool NakDueForLine();
    bool BaudMatches() const;
    size_t HostPendingInput() const;
    size_t UntakenHostOutput() const; // written by the host, not read yet
    void Wake() const;
    void CloseTerminal();

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_slavePath;
    int m_master = -1;
    int m_slave = -1;
    int m_wakeFd = -1;
    bool m_stopRequested = false;
    bool m_pullRequested = false;
    bool m_terminalClosed = false;

    SimProfile m_profile;
    int m_currentBaud = 0;
    std::map<std::string, std::string> m_queryAnswers;
    std::map<std::pair<std::string, std::string>, std::string> m_files;
    int m_countQueryFailures = 0;
    int m_entryQueryFailures = 0;
    int m_entryQueriesBeforeFailure = 0;
    std::string m_frameLengthText;
    std::string m_frameText;
    size_t m_frameExtraBytes = 0;
    int m_deleteNaks = 0;
    int m_planEntryType03 = -1;
    int m_baudBeforeBoot = 0;
    int m_xonIntervalMs = 100;
    bool m_idleXonsPileUp = false;

    bool m_noXon = false;
    bool m_noXoff = false;
    bool m_nakAll = false;
    int m_nakAtLine = 0;
    int m_linesSinceNakSet = 0;
    std::string m_refusedLine;
    int m_nakAtBlock = 0;
    int m_blocksSinceNakSet = 0;
    std::string m_junkBeforeAck;
    int m_answerDelayMs = 0;
    size_t m_oversizeBytes = 0;
    bool m_garbledAnswers = false;
    std::vector<size_t> m_splitCuts;
    int m_splitGapMs = 0;
    int m_loneXonCount = 0;
    size_t m_loneXonAfter = 0;
    int m_loneXonGapMs = 0;
    bool m_stalled = false;
    std::string m_stallLinePrefix;
    std::optional<std::mt19937> m_chaos;
    size_t m_stallFrameAfter = 0;
    int m_abandonTransferMs = kSimAbandonTransferMs;

    SimMonitorState m_monitor;

    std::deque<Chunk> m_output;
    Clock::time_point m_lastSent;
    Clock::time_point m_lastTurn; // when the last turn that has sent what was due began
    Clock::time_point m_nextIdleXon;
    std::string m_lineBuffer;
    BlockTransfer m_block;

    std::vector<std::string> m_lines;
    std::vector<std::string> m_imageRecords;
    std::string m_imageData;
    size_t m_imageStart = 0; // where the image under way begins in m_imageData
    std::vector<SimReceivedFile> m_receivedFiles;

    std::thread m_thread;
};
