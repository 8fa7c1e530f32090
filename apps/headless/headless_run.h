#pragma once

#include "apps/headless/headless_options.h"

namespace trevik {

// Exit status of the headless program.
inline constexpr int kExitNormal =
    0;  // end of ticks, --until, --duration, a signal, the window's end
inline constexpr int kExitError =
    1;  // ended on an error (login, start-up, settings, item, balance)
inline constexpr int kExitRefused = 2;  // bad arguments or files: nothing was written

// Runs the program as `options` ask; returns the exit status. Every run-log line goes to
// standard output; refusals are one line on standard error.
int RunHeadless(const HeadlessOptions& options);

// Asks a running RunHeadless to end as a signal would (safe from a signal handler).
void RequestHeadlessStop();

}  // namespace trevik
