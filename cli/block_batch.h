// Batch input cut into blocks at line ends, answered on several threads and written in input
// order: output and messages are byte for byte what one thread writes, each message right after
// the answers to the lines before it. Two blocks a thread, and no more than kBatchInFlight bytes
// of input, are in memory at a time: memory stays the same whatever the input's size, and after
// a failed write little input has been read for nothing. A line longer than a block is streamed
// on this thread.
#pragma once

#include <cstddef>

#include "cli/options.h"
#include "cli/output.h"

inline constexpr std::size_t kBatchInFlight = 256 * 1024;

// Reads in until its end, a read error (its errno left in readErrno) or a failed write.
// Returns 1 when a line was wrong, else 0; the caller reports readErrno and write failures.
// Returns -1, having read nothing, when no thread could be started.
int RunBlockBatch(int in, const CCliOptions& options, int threads, COutput& output, int& readErrno);
