#pragma once
// How long a test waits for an event of a peer (a simulated instrument, a server, a window). It
// bounds only a failure: a passing test goes on as soon as the event comes, so the bound is
// generous enough for a machine busy with other work.
inline constexpr int kEventBoundMs = 30000;
