#pragma once
// The single-byte waits of the handshake, for the link and resource routines. Each sets its read
// time-outs, then reads one byte at a time, at most count + 1 reads. A wait gives up without its
// byte as soon as the job on this thread is asked to stop, and, when it is given a flag, once
// that flag is cleared (looked at before every read after the first).
#include <atomic>

enum class AckAnswer { Ack, Nak, Error };

bool AwaitXon(int count, const std::atomic<bool>* keepWaiting = nullptr);
bool AwaitXoff(int count, const std::atomic<bool>* keepWaiting = nullptr);
// ACK and NAK end the wait, so does an XON (Error); other bytes are passed over.
AckAnswer AwaitAck(int count, const std::atomic<bool>* keepWaiting = nullptr);

// After a send cut short in the middle of a file (by the job's stop or a refused block): waits the
// timing table's settle time, whatever the stop, for the instrument to finish its block and give
// the file up, and empties the input of the handshake bytes it sent meanwhile, so that the next
// command goes out whole and its waits read fresh bytes.
void SettleInterruptedSend();

// After a receive cut short, when the instrument may still be sending the rest of its file: reads
// and throws away what comes until nothing but idle XON has come for the timing table's quiet
// time, for at most the table's bound, and empties the input. Ends at once when the job on this
// thread is asked to stop.
enum class QuietLine { Quiet, StillSending, Stopped };
QuietLine AwaitQuietLine();
