#pragma once
// Every wait and pause of the instrument link, in one table. The defaults are the instrument's
// own timing; tests install a scaled-down table so that the same code runs fast.
#include "core/Settings.h"
#include "core/SmtpTimeouts.h"

#include <cstdint>

struct LinkTiming {
    // Read time-outs of the serial port's read modes 0, 1, 2 and 5.
    int shortReadPerByteMs = 100;    // mode 0: per requested byte...
    int shortReadConstantMs = 50;    // ...plus this (150 ms for one byte)
    int longReadPerByteMs = 60000;   // mode 1
    int longReadConstantMs = 30000;  // mode 1
    int firstByteWaitMs = 5000;      // mode 2
    int longFirstByteWaitMs = 15000; // mode 5

    // XON and ACK time-outs (read modes 3 and 4). The program takes them from Client.xml at
    // start-up into g_nXonTimeoutMs and g_nAckTimeoutMs; SetLinkTiming puts these there.
    int xonTimeoutMs = kDefaultXonTimeoutMs;
    int ackTimeoutMs = kDefaultAckTimeoutMs;

    // Pauses before the one read of an answer.
    int queryWithAnswerPauseMs = 20; // SendQueryWithAnswer
    int answerPauseMs = 200;         // AskEquipment, QueryValue
    int queryEquipmentPauseMs = 250; // QueryEquipment
    int measurementPauseMs = 300;    // QueryMeasurement

    // File receive.
    int receiveStartPauseMs = 500; // before the XON wait
    int receiveAckPauseMs = 300;   // after the ACK
    int receiveStallMs = 15000;    // an empty read that lasts this long counts as a stall
    int loneXonLimit = 26;         // lone XON bytes in a row that end a receive
    // How long the receive waits after the frame's declared end for the first bytes behind it
    // (only XON may come there), and, when lone XON bytes were stored in the frame, for bytes that
    // show them to have been idle XONs rather than content.
    int receiveTailMs = 150;

    // One second of WaitFlushing.
    int flushSecondMs = 1000;

    // A send cut short leaves the instrument in the middle of a file: it finishes the block under
    // way and gives the file up when no more bytes come. The link waits this long before its next
    // command.
    int interruptedSendSettleMs = 10000;

    // A receive cut short leaves the instrument sending the rest of its file. Before the next
    // command the link waits until nothing but idle XON has come for the quiet time, for at most
    // the bound.
    int stoppedReceiveQuietMs = 1000;
    int stoppedReceiveBoundMs = 30000;

    // How often a long wait looks at its stop request.
    int stopCheckMs = 100;

    // The update server (HTTP): setting up a connection (name lookup and TLS included), and a
    // transfer that receives no byte for this long counts as stalled.
    int httpConnectTimeoutMs = 15000;
    int httpStallMs = 30000;
    // A servlet query (one reply of at most 1000 bytes) that has not ended by then fails.
    int httpQueryDeadlineMs = 30000;

    // Downloads from either server (HTTP and FTP): one that brings fewer than
    // downloadMinimumBytesPerSecond on average over a window of downloadRateWindowMs fails as too
    // slow, and one that keeps the rate but has not ended by downloadDeadlineMs fails all the same.
    int downloadMinimumBytesPerSecond = 100;
    int downloadRateWindowMs = 30000;
    int downloadDeadlineMs = 2 * 60 * 60 * 1000;
    // The largest download, announced or not; a body longer than its announced length fails too.
    int64_t downloadLimitBytes = int64_t{1} << 30;
    // The largest unpacked archive (the sum its entries declare); an entry may declare at most
    // unpackRatioLimit times its compressed size unless it declares less than
    // unpackRatioFloorBytes. An archive may make at most unpackMaxEntries files and folders, the
    // folders its entries' paths imply included.
    int64_t unpackLimitBytes = int64_t{1} << 30;
    int unpackRatioLimit = 200;
    int64_t unpackRatioFloorBytes = int64_t{4} << 20;
    int unpackMaxEntries = 10000;

    // How long the removal of what a stopped job leaves (an unpacked temporary folder) may hold up
    // the job's end; the rest keeps its temporary name, and the next start-up removes it.
    int stoppedCleanupMs = 100;

    // The FTP resource server: setting up a connection, a transfer that receives no byte for this
    // long counts as stalled, and the overall deadline of a listing. A listing may hold at most so
    // many bytes and entries. Downloads keep the rules of downloads above.
    int ftpConnectTimeoutMs = 30000;
    int ftpStallMs = 30000;
    int ftpDeadlineMs = 120000;
    int ftpListingMaxBytes = 16 * 1024 * 1024;
    int ftpListingMaxEntries = 100000;

    // The log e-mail's dialogue with the mail server.
    SmtpTimeouts mail;

    // Percentage applied by ScaleMs to the pauses that other parts of the program define.
    int scalePercent = 100;

    // One of those pauses in milliseconds, scaled like the rest of the table.
    int ScaleMs(int pauseMs) const;

    // The default table with every duration divided by the divisor (at least 1 ms each); counts
    // such as loneXonLimit, rates and byte limits stay.
    static LinkTiming Scaled(int divisor);
};

// The table in force (a copy).
LinkTiming CurrentLinkTiming();
// Installs a table, with its read-mode times in the serial port and its XON and ACK time-outs in
// g_nXonTimeoutMs and g_nAckTimeoutMs. Tests call it before they start; the program never does.
void SetLinkTiming(const LinkTiming& timing);

// Sleeps for the given number of milliseconds (a value already taken from the table), or less
// when the job on this thread is asked to stop: false then.
bool PauseMs(int64_t milliseconds);
