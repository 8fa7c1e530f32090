#pragma once

namespace trevik {

// Keeps the process's memory (log-in and account passwords among it) out of core dumps and
// away from other processes of the same user: no core file is written, and the process
// cannot be attached to or have its memory read. Called first thing in the programs that hold
// passwords. False when the system refuses either.
bool KeepMemoryOutOfCoreDumps();

}  // namespace trevik
