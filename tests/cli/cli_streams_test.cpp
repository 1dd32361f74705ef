// ovix-cli --batch when its streams are hard to write to, it is stopped by a signal, or memory
// is short: what comes out is still whole lines and every message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_process.h"

namespace {

// A folder of this process's own, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = testing::TempDir() + "/ovix-cli-streams-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    std::string File(const std::string& name, const std::string& contents) const {
        const std::string path = path_ + "/" + name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

private:
    std::string path_;
};

std::string Repeat(const std::string& line, int count) {
    std::string text;
    text.reserve(line.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) text += line;
    return text;
}

// ovix-cli with the given descriptors as its standard output and errors, and standard input
// from /dev/null; killed if the test ends before it does.
class Child {
public:
    Child(const std::vector<std::string>& args, int out, int err) : pid(Start(args, out, err)) {}
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // The raw wait status.
    int Wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return status;
    }

    pid_t pid;

private:
    static pid_t Start(const std::vector<std::string>& args, int out, int err);
};

pid_t Child::Start(const std::vector<std::string>& args, int out, int err) {
    const pid_t pid = fork();
    if (pid == 0) {
        // A test run in the background inherits SIGINT ignored, which ovix-cli would keep.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv = {const_cast<char*>(OVIX_CLI)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(OVIX_CLI, argv.data());
        _exit(127);
    }
    return pid;
}

std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[65536];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
        if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
        else if (errno != EINTR) break;
    }
    return text;
}

// Polls until done() holds, for at most 30 s; false when it never did.
template <typename Done>
bool WaitFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        const timespec pause{0, 1'000'000};
        nanosleep(&pause, nullptr);
    }
    return true;
}

// Whether the process still has a handler for the signal (/proc's SigCgt mask).
bool Catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signal - 1)) & 1;
        }
    }
    return false;
}

constexpr char kCamera[] = "0 0 10 0 0 0 0 1 0\n";
const std::string kAnswer = "Viewpoint { position 0 0 10 orientation 1 0 0 0 }\n";

// A pipe as small as the system makes one (a page or two, which end inside an answer) with
// nobody reading it: ovix-cli is blocked in the middle of a line when the signal comes.
struct StalledPipe {
    int read = -1, write = -1;
    StalledPipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        read = ends[0];
        write = ends[1];
        fcntl(write, F_SETPIPE_SZ, 4096);
    }
    ~StalledPipe() {
        if (read >= 0) close(read);
        if (write >= 0) close(write);
    }
    std::size_t Size() const { return static_cast<std::size_t>(fcntl(read, F_GETPIPE_SZ)); }
    bool Full() const {
        int queued = 0;
        return ioctl(read, FIONREAD, &queued) == 0 && static_cast<std::size_t>(queued) == Size();
    }
};

// A stop signal ends the batch after the line being written, with 128 + the signal, on one
// thread and on several.
TEST(CliSignals, StopAfterTheLineBeingWritten) {
    ScratchFolder folder;
    const std::string path = folder.File("cameras.txt", Repeat(kCamera, 200000));
    const std::pair<int, const char*> runs[] = {{SIGTERM, "1"}, {SIGINT, "4"}, {SIGHUP, "2"}};
    for (const auto& [signal, jobs] : runs) {
        SCOPED_TRACE(std::string(strsignal(signal)) + ", --jobs " + jobs);
        StalledPipe out;
        Child cli({"--jobs", jobs, "--batch", path}, out.write, STDERR_FILENO);
        close(out.write);
        out.write = -1;
        ASSERT_TRUE(WaitFor([&] { return out.Full(); })) << "no output";
        ASSERT_NE(out.Size() % kAnswer.size(), 0u) << "the pipe ends inside a line";
        ASSERT_TRUE(Catches(cli.pid, signal));
        kill(cli.pid, signal);
        // Read once the signal is taken (its handler then gives way to the default), so that
        // the pipe has no room for more than the rest of the line.
        ASSERT_TRUE(WaitFor([&] { return !Catches(cli.pid, signal); }));
        const std::string text = ReadToEnd(out.read);
        const int status = cli.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
        // The answer the pipe ended in, finished, and nothing after it.
        const std::size_t lines = out.Size() / kAnswer.size() + 1;
        EXPECT_EQ(text.size(), lines * kAnswer.size());
        EXPECT_TRUE(text == Repeat(kAnswer, static_cast<int>(lines))) << text.substr(text.size() - 60);
    }
}

// When the line cannot be finished either, a second signal ends ovix-cli at once.
TEST(CliSignals, SecondSignalEndsAtOnce) {
    ScratchFolder folder;
    const std::string path = folder.File("cameras.txt", Repeat(kCamera, 200000));
    StalledPipe out;
    Child cli({"--jobs", "1", "--batch", path}, out.write, STDERR_FILENO);
    close(out.write);
    out.write = -1;
    ASSERT_TRUE(WaitFor([&] { return out.Full(); })) << "no output";
    ASSERT_TRUE(Catches(cli.pid, SIGTERM));
    kill(cli.pid, SIGTERM);
    // The first one taken: its handler is gone, and the line still waits for room.
    ASSERT_TRUE(WaitFor([&] { return !Catches(cli.pid, SIGTERM); }));
    kill(cli.pid, SIGTERM);
    const int status = cli.Wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// Standard output and errors on one pipe left non-blocking, with a reader that takes little at
// a time: every message arrives, in its place among the answers.
TEST(CliStreams, NonBlockingErrorsLoseNoMessage) {
    ScratchFolder folder;
    std::string input, expected;
    for (int line = 1; line <= 20000; ++line) {
        if (line % 2 == 0) {
            input += kCamera;
            expected += kAnswer;
        } else {
            input += "1\n";
            expected += "ovix-cli: line " + std::to_string(line) + ": expected nine numbers, got 1\n";
        }
    }
    const std::string path = folder.File("mixed.txt", input);
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        fcntl(ends[1], F_SETPIPE_SZ, 4096);
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        Child cli({"--jobs", jobs, "--batch", path}, ends[1], ends[1]);
        close(ends[1]);
        std::string text;
        char piece[64];
        for (ssize_t got; (got = read(ends[0], piece, sizeof piece)) != 0;) {
            if (got > 0) text.append(piece, static_cast<std::size_t>(got));
            else if (errno != EINTR) break;
        }
        close(ends[0]);
        const int status = cli.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
        EXPECT_EQ(text.size(), expected.size());
        EXPECT_TRUE(text == expected);
    }
}

// The memory of --jobs is bounded whatever the number of threads, messages included: 4 MB of
// wrong lines (a message each, held until the answers before it are out) and 4 MB of cameras.
// Peak memory is the tool's own: the shell execs it, and the shell is started by the small
// measuring helper.
TEST(CliJobsMemory, BoundedWhateverTheThreads) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's own memory";
#endif
    ScratchFolder folder;
    const std::string wrong = folder.File("wrong.txt", Repeat("1\n", 2'000'000));
    const std::string good = folder.File("good.txt", Repeat(kCamera, 200'000));
    for (const std::string& path : {wrong, good}) {
        for (const char* jobs : {"8", "64", "256"}) {
            const ProcessResult r = RunMeasured(
                "/bin/sh", {"-c", "exec \"$0\" --jobs \"$1\" --batch \"$2\" >/dev/null 2>&1", OVIX_CLI, jobs, path});
            EXPECT_EQ(r.status, path == wrong ? 1 : 0);
            EXPECT_LT(r.maxRssKiB, 16 * 1024) << "peak KiB, --jobs " << jobs << " " << path;
        }
    }
}

// Where memory for all the threads cannot be had, ovix-cli answers on those it could start,
// says so once, and writes what one thread writes.
TEST(CliJobsMemory, FewerThreadsUnderAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
#endif
    ScratchFolder folder;
    std::string lines;
    for (int i = 0; i < 100'000; ++i) lines += i % 3 == 0 ? "1 2\n" : std::to_string(i % 17) + " 0 10 0 0 0 0 1 0\n";
    const std::string path = folder.File("mixed.txt", lines);
    const ProcessResult one = RunProcess(OVIX_CLI, {"--jobs", "1", "--batch", path});
    ASSERT_EQ(one.status, 1);
    const ProcessResult limited =
        RunProcess("/bin/sh", {"-c", "ulimit -v 30000 && exec \"$0\" --jobs 256 --batch \"$1\"", OVIX_CLI, path});
    EXPECT_EQ(limited.status, 1);
    EXPECT_TRUE(limited.out == one.out);
    const std::string notice = "ovix-cli: not enough memory for 256 threads, answering on ";
    const std::size_t at = limited.err.find(notice);
    ASSERT_NE(at, std::string::npos) << limited.err.substr(0, 300);
    const std::size_t end = limited.err.find('\n', at);
    EXPECT_LT(std::stoi(limited.err.substr(at + notice.size())), 256);
    EXPECT_EQ(limited.err.substr(0, at) + limited.err.substr(end + 1), one.err);
}

}  // namespace
