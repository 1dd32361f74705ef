// Batch input cut into blocks at line ends, answered on several threads and written in input
// order: output and messages are byte for byte what one thread writes, each message right after
// the answers to the lines before it. Two blocks a thread (fewer past 32 threads), no more than
// kBatchInFlight bytes of input and kBatchAnswersInFlight of answers and messages are in memory
// at a time, whatever the number of threads: memory stays the same whatever the input's size,
// and after a failed write little input has been read for nothing. A line longer than a block
// is streamed on this thread.
#pragma once

#include <cstddef>

#include "cli/options.h"
#include "cli/output.h"

inline constexpr std::size_t kBatchInFlight = 256 * 1024;
// Answers and messages of the blocks in flight, besides the one line's answer that ends a block's
// share: a block that reaches its share is finished by the writing thread.
inline constexpr std::size_t kBatchAnswersInFlight = 2 * 1024 * 1024;
// Blocks stay at least this large: beyond kBatchInFlight / kMinBatchBlock / 2 threads the
// blocks are fewer than two a thread, and at most that many threads are busy at once.
inline constexpr std::size_t kMinBatchBlock = 4 * 1024;

// Reads in until its end, a read error (its errno left in readErrno) or a failed write.
// Returns 1 when a line was wrong, else 0; the caller reports readErrno and write failures.
// Returns -1, having read nothing, when no thread could be started. When fewer threads than
// asked can be had, says so once and goes on with those.
int RunBlockBatch(int in, const CCliOptions& options, int threads, COutput& output, int& readErrno);
