#include "cli/block_batch.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/batch_answers.h"
#include "cli/batch_reader.h"

namespace {

struct CMessage {
    std::size_t at;        // offset in the block's output where it goes out
    std::int64_t line;     // in the block, from 1
    std::string text;
    bool error;            // else warnings only: the line was answered
};

struct CBlock {
    std::string input;     // blockSize bytes of storage, filled up to size
    std::size_t size = 0;
    std::string out;
    std::vector<CMessage> messages;
    std::int64_t lines = 0;
    bool done = false;
};

void Report(std::int64_t line, const std::string& text) { ReportLineMessages(line, text); }

class CBlockBatch {
public:
    CBlockBatch(int in, const CCliOptions& options, int threads, COutput& output, std::size_t blockSize)
        : in_(in), options_(options), output_(output), blockSize_(blockSize),
          blocks_(2 * static_cast<std::size_t>(threads)), answers_(options) {
        for (CBlock& block : blocks_) {
            block.input.resize(blockSize_);
            block.out.reserve(blockSize_ * 2);
        }
        carry_.reserve(blockSize_);
        // Fewer threads than asked when the system refuses more; none leaves the work to the caller.
        try {
            for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
        }
    }

    bool Started() const { return !workers_.empty(); }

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
    // The long line at the start of block: streamed through one reader until its line ends.
    bool StreamLongLine(CBlock& block, std::size_t filled, bool& atEnd, int& readErrno);

    const int in_;
    const CCliOptions& options_;
    COutput& output_;
    const std::size_t blockSize_;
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
        }
    }
    return true;
}

void CBlockBatch::Answer(CBlock& block, CBatchAnswers& answers) {
    block.out.clear();
    block.messages.clear();
    std::string problem;
    CBatchReader reader([&](const CBatchLine& line) {
        const bool answered = answers.Answer(line, block.out, problem);
        if (!answered || !problem.empty()) {
            block.messages.push_back({block.out.size(), line.number, problem, !answered});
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
        Answer(block, answers);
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
    for (const CMessage& message : block.messages) {
        if (output_.Failed()) break;
        output_.pending.append(block.out, from, message.at - from);
        output_.Flush();
        Report(linesWritten_ + message.line, message.text);
        from = message.at;
        if (message.error) status_ = 1;
    }
    if (from == 0) {
        output_.pending.swap(block.out);  // no copy: the block takes the emptied buffer back
    } else {
        output_.pending.append(block.out, from);
    }
    output_.Flush();
    linesWritten_ += block.lines;
    ++written_;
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
    const std::size_t blockSize =
        std::max<std::size_t>(16 * 1024, kBatchInFlight / (2 * static_cast<std::size_t>(threads)));
    CBlockBatch batch(in, options, threads, output, blockSize);
    return batch.Started() ? batch.Run(readErrno) : -1;
}
