#pragma once
// The waits of the mail dialogue. The program takes them from the link timing table, which holds
// every protocol time-out; the defaults here are that table's.
#include <chrono>

struct SmtpTimeouts {
    std::chrono::milliseconds connect{10000};
    // The longest wait for more reply data.
    std::chrono::milliseconds reply{2000};
    std::chrono::milliseconds tlsHandshake{10000};
    // The longest time a send may make no progress.
    std::chrono::milliseconds sendStall{10000};
    // The whole dialogue, from the connection to the last reply: a server that keeps each wait
    // alive with a byte now and then still ends here.
    std::chrono::milliseconds dialogue{300000};
};
