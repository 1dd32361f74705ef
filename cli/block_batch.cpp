#include "cli/block_batch.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/batch_answers.h"
#include "camera/batch_reader.h"

namespace {

constexpr std::size_t kHeadroom = 8 * 1024 * 1024;

struct CMessage {
    std::size_t at;        // offset in the block's output where it goes out
    std::int64_t line;     // in the block, from 1
    std::size_t end;       // its text ends here in the block's notes, after the one before
    bool error;            // else warnings only: the line was answered
};

struct CBlock {
    std::string input;     // blockSize bytes of storage, filled up to size
    std::size_t size = 0;
    std::string out;
    std::vector<CMessage> messages;
    std::string notes;     // the messages' texts, one after the other
    std::int64_t lines = 0;
    // The first line left unanswered when the answers and messages reached their share of
    // memory (or memory ran out): the writing thread answers the rest itself. 0: none.
    std::int64_t resumeLine = 0;
    bool done = false;

    std::size_t Held() const { return out.size() + notes.size() + messages.size() * sizeof(CMessage); }
};

void Report(std::int64_t line, const std::string& text) { ReportLineMessages(line, text); }

class CBlockBatch {
public:
    CBlockBatch(int in, const CCliOptions& options, int threads, COutput& output, std::size_t blocks)
        : in_(in), options_(options), output_(output), blockSize_(kBatchInFlight / blocks),
          answersCap_(kBatchAnswersInFlight / blocks), blocks_(blocks), answers_(options) {
        for (CBlock& block : blocks_) {
            block.input.resize(blockSize_);
            block.out.reserve(answersCap_ + 4096);
        }
        carry_.reserve(blockSize_);
        // Stop signals go to this thread, whose reads and writes they must interrupt.
        sigset_t stops, before;
        sigemptyset(&stops);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
        pthread_sigmask(SIG_BLOCK, &stops, &before);
        // A worker needs little stack; the default 8 MiB of address space each would make many
        // threads fail under a memory limit for no use.
        pthread_attr_t defaults, small;
        const bool haveDefaults = pthread_getattr_default_np(&defaults) == 0;
        if (haveDefaults && pthread_attr_init(&small) == 0) {
            pthread_attr_setstacksize(&small, 256 * 1024);
            pthread_setattr_default_np(&small);
            pthread_attr_destroy(&small);
        }
        // Fewer threads than asked when the system refuses more; none leaves the work to the caller.
        // Under a memory limit the last thread could take what the answers need: address space
        // is held back while they start, and given back after.
        // The less there is, the more of it is held back.
        std::size_t headroom = kHeadroom;
        void* held = MAP_FAILED;
        for (; headroom >= 256 * 1024 && held == MAP_FAILED; headroom /= 2) {
            held = ::mmap(nullptr, headroom, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        }
        try {
            for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
        }
        if (held != MAP_FAILED) ::munmap(held, headroom * 2);
        if (haveDefaults) {
            pthread_setattr_default_np(&defaults);
            pthread_attr_destroy(&defaults);
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }

    int Threads() const { return static_cast<int>(workers_.size()); }

    ~CBlockBatch() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

    int Run(int& readErrno);

private:
    CBlock& Slot(std::uint64_t sequence) { return blocks_[sequence % blocks_.size()]; }

    // Fills the block with the carried bytes and then input, up to a full block or the end.
    bool Fill(CBlock& block, std::size_t& filled, bool& atEnd, int& readErrno);
    void Answer(CBlock& block, CBatchAnswers& answers);
    void Work();
    // Writes the oldest block once a thread has answered it.
    void WriteNext();
    bool OldestAnswered();
    void WaitForAll();
    // The lines of the block from resumeLine on, answered and written on this thread.
    void AnswerRest(CBlock& block);
    // The long line at the start of block: streamed through one reader until its line ends.
    bool StreamLongLine(CBlock& block, std::size_t filled, bool& atEnd, int& readErrno);

    const int in_;
    const CCliOptions& options_;
    COutput& output_;
    const std::size_t blockSize_;
    const std::size_t answersCap_;  // a block's share of memory for answers and messages
    std::vector<CBlock> blocks_;
    std::string carry_;            // the start of a line that the next block begins with
    CBatchAnswers answers_;        // this thread's, for long lines
    std::int64_t linesWritten_ = 0;
    int status_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_;      // workers: a block was published, or stop
    std::condition_variable answered_;  // this thread: a block is done
    std::uint64_t published_ = 0, taken_ = 0, written_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

bool CBlockBatch::Fill(CBlock& block, std::size_t& filled, bool& atEnd, int& readErrno) {
    std::memcpy(block.input.data(), carry_.data(), carry_.size());
    filled = carry_.size();
    carry_.clear();
    while (filled < blockSize_) {
        const ssize_t got = ::read(in_, block.input.data() + filled, blockSize_ - filled);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got == 0) {
            atEnd = true;
            break;
        } else if (errno != EINTR) {
            readErrno = errno;
            return false;
        } else if (StopSignal() != 0) {
            return false;  // asked to stop: no more reading
        }
    }
    return true;
}

void CBlockBatch::Answer(CBlock& block, CBatchAnswers& answers) {
    block.out.clear();
    block.messages.clear();
    block.notes.clear();
    block.resumeLine = 0;
    std::string problem;
    CBatchReader reader([&](const CBatchLine& line) {
        if (block.resumeLine != 0) return;
        if (block.Held() >= answersCap_) {
            block.resumeLine = line.number;
            return;
        }
        const std::size_t before = block.out.size();
        try {
            const bool answered = answers.Answer(line, block.out, problem);
            if (!answered || !problem.empty()) {
                block.notes += problem;
                block.messages.push_back({block.out.size(), line.number, block.notes.size(), !answered});
            }
        } catch (const std::bad_alloc&) {
            // Nothing of this line is kept: the writing thread answers it again.
            block.out.resize(before);
            if (!block.messages.empty() && block.messages.back().line == line.number) block.messages.pop_back();
            block.notes.resize(block.messages.empty() ? 0 : block.messages.back().end);
            block.resumeLine = line.number;
        }
    });
    reader.Feed({block.input.data(), block.size});
    reader.Finish();
    block.lines = reader.LineCount();
}

void CBlockBatch::Work() {
    CBatchAnswers answers(options_);  // each thread its own: it reuses text storage
    for (;;) {
        std::uint64_t sequence;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || taken_ < published_; });
            if (taken_ == published_) return;  // stopped with nothing left
            sequence = taken_++;
        }
        CBlock& block = Slot(sequence);
        try {
            Answer(block, answers);
        } catch (const std::bad_alloc&) {
            // Not even the reader could be had: the writing thread answers the whole block.
            block.out.clear();
            block.messages.clear();
            block.notes.clear();
            block.resumeLine = 1;
        }
        {
            const std::lock_guard lock(mutex_);
            block.done = true;
        }
        answered_.notify_one();
    }
}

void CBlockBatch::WriteNext() {
    CBlock& block = Slot(written_);
    {
        std::unique_lock lock(mutex_);
        answered_.wait(lock, [&] { return block.done; });
        block.done = false;
    }
    // Each message after the answers before it, as one thread writes them; none once a write
    // has failed, as one thread stops there.
    std::size_t from = 0;
    std::size_t noteFrom = 0;
    for (const CMessage& message : block.messages) {
        if (output_.Failed()) break;
        output_.pending.append(block.out, from, message.at - from);
        output_.Flush();
        Report(linesWritten_ + message.line, block.notes.substr(noteFrom, message.end - noteFrom));
        from = message.at;
        noteFrom = message.end;
        if (message.error) status_ = 1;
    }
    if (from == 0) {
        output_.pending.swap(block.out);  // no copy: the block takes the emptied buffer back
    } else {
        output_.pending.append(block.out, from);
    }
    output_.Flush();
    if (block.resumeLine != 0 && !output_.Failed()) AnswerRest(block);
    linesWritten_ += block.lines;
    ++written_;
}

void CBlockBatch::AnswerRest(CBlock& block) {
    std::string problem;
    CBatchReader reader([&](const CBatchLine& line) {
        if (line.number < block.resumeLine || output_.Failed()) return;
        const bool answered = answers_.Answer(line, output_.pending, problem);
        if (!answered || !problem.empty()) {
            output_.Flush();
            Report(linesWritten_ + line.number, problem);
            if (!answered) status_ = 1;
        }
        if (output_.pending.size() >= 64 * 1024) output_.Flush();
    });
    reader.Feed({block.input.data(), block.size});
    reader.Finish();
    block.lines = reader.LineCount();
    output_.Flush();
}

bool CBlockBatch::OldestAnswered() {
    const std::lock_guard lock(mutex_);
    return written_ < published_ && Slot(written_).done;
}

void CBlockBatch::WaitForAll() {
    while (written_ < published_) WriteNext();
}

bool CBlockBatch::StreamLongLine(CBlock& block, std::size_t filled, bool& atEnd, int& readErrno) {
    WaitForAll();
    std::string problem;
    CBatchReader reader([&](const CBatchLine& line) {
        if (output_.Failed()) return;  // nobody reads the answers any more
        const bool answered = answers_.Answer(line, output_.pending, problem);
        if (!answered || !problem.empty()) {
            output_.Flush();
            Report(linesWritten_ + line.number, problem);
            if (!answered) status_ = 1;
        }
    });
    char* const data = block.input.data();
    for (;;) {
        const void* lineEnd = std::memchr(data, '\n', filled);
        if (lineEnd != nullptr) {
            const std::size_t through = static_cast<std::size_t>(static_cast<const char*>(lineEnd) - data) + 1;
            reader.Feed({data, through});
            carry_.assign(data + through, filled - through);
            break;
        }
        reader.Feed({data, filled});
        if (atEnd) {
            reader.Finish();
            break;
        }
        filled = 0;
        for (;;) {
            const ssize_t got = ::read(in_, data, blockSize_);
            if (got > 0) {
                filled = static_cast<std::size_t>(got);
                break;
            }
            if (got == 0) {
                atEnd = true;
                break;
            }
            if (errno != EINTR) {
                readErrno = errno;
                return false;
            }
            if (StopSignal() != 0) return false;
        }
    }
    output_.Flush();
    linesWritten_ += reader.LineCount();
    return true;
}

int CBlockBatch::Run(int& readErrno) {
    bool atEnd = false;
    while (!atEnd && !output_.Failed()) {
        // What is answered goes out before more is read, so a failed write stops the reading soon.
        if (OldestAnswered()) {
            WriteNext();
            continue;
        }
        // Two blocks a thread at most: wait for the oldest to be written.
        if (published_ - written_ == blocks_.size()) {
            WriteNext();
            continue;
        }
        CBlock& block = Slot(published_);
        std::size_t filled = 0;
        if (!Fill(block, filled, atEnd, readErrno)) break;
        if (atEnd) {
            block.size = filled;  // the rest, whether it ends with a line break or not
        } else {
            const void* last = ::memrchr(block.input.data(), '\n', filled);
            if (last == nullptr) {
                if (!StreamLongLine(block, filled, atEnd, readErrno)) break;
                continue;
            }
            block.size = static_cast<std::size_t>(static_cast<const char*>(last) - block.input.data()) + 1;
            carry_.assign(block.input.data() + block.size, filled - block.size);
        }
        if (block.size == 0) continue;
        {
            const std::lock_guard lock(mutex_);
            ++published_;
        }
        wake_.notify_one();
    }
    WaitForAll();
    return status_;
}

}  // namespace

int RunBlockBatch(int in, const CCliOptions& options, int threads, COutput& output, int& readErrno) {
    // Two blocks a thread, as long as they keep at least kMinBatchBlock bytes each.
    const std::size_t blocks = std::min<std::size_t>(2 * static_cast<std::size_t>(threads),
                                                     kBatchInFlight / kMinBatchBlock);
    std::optional<CBlockBatch> batch;
    try {
        batch.emplace(in, options, threads, output, blocks);
    } catch (const std::bad_alloc&) {
        batch.reset();
    }
    const int started = batch ? batch->Threads() : 0;
    if (started < threads) {
        ErrorMessage("ovix-cli: not enough memory for %d threads, answering on %d\n", threads,
                     std::max(started, 1));
    }
    if (started == 0) return -1;
    return batch->Run(readErrno);
}
