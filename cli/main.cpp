// ovix-cli: the calculator's Update for scripts, one camera from the arguments or many in batch.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sched.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/answer_writer.h"
#include "cli/batch_answers.h"
#include "camera/batch_reader.h"
#include "cli/block_batch.h"
#include "cli/camera_check.h"
#include "camera/camera_notes.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/render_arguments.h"
#include "cli/render_launch.h"
#include "cli/scene_command.h"
#include "cli/tour_command.h"
#include "cli/web_command.h"
#include "text/printable.h"

namespace {

constexpr std::size_t kChunk = 1 << 16;

#ifdef _WIN32
constexpr int kOpenForReading = O_RDONLY | O_BINARY;  // bytes, as on Linux: no CR taken out
#else
constexpr int kOpenForReading = O_RDONLY | O_CLOEXEC;
#endif

// Status 2 after a failed write, reported once; else the given status.
int WithOutputWritten(COutput& output, int status) {
    if (!output.Flush()) {
        output.ReportFailure();
        return 2;
    }
    return status;
}

int RunSingle(const CCliOptions& options, COutput& output) {
    const CCameraCheck check = CheckCamera(options.inputs[0], options.inputs[1], options.inputs[2],
                                           options.decimals, options.precise, options.strict);
    // Nothing on standard output for a camera that failed: a script appending the line to a
    // scene would otherwise break the scene.
    if (check.notes.errors.empty()) {
        const CCalcCore& calc = check.calc;
        CAnswerWriter(options).AppendViewpoint(output.pending, calc.m_strPosition,
                                               calc.m_strOrientation, calc.m_strTarget);
        // Written before the messages, so that they come after it on a shared terminal.
        if (!output.Flush()) {
            output.ReportFailure();
            return 2;
        }
    }
    ReportCamera(check, options.verbose);
    return check.notes.errors.empty() ? 0 : 1;
}

int RunInverse(const CCliOptions& options, COutput& output) {
    CAxisAngle orientation;
    if (!orientation.Parse(options.inputs[0])) {
        ErrorMessage("ovix-cli: orientation: expected four numbers\n");
        return 1;
    }
    // As for a camera: an infinite number is an error, a guess a warning (an error with --strict).
    CCameraNotes notes;
    NoteOrientationText(options.inputs[0], options.decimals, notes);
    if (options.strict || !notes.errors.empty()) {
        notes.errors.insert(notes.errors.end(), notes.warnings.begin(), notes.warnings.end());
        notes.warnings.clear();
    }
    for (const std::string& error : notes.errors) ErrorMessage("ovix-cli: %s\n", error.c_str());
    if (!notes.errors.empty()) return 1;
    const std::string_view wrong = CAnswerWriter(options).AppendInverse(output.pending, orientation);
    if (!wrong.empty()) {
        ErrorMessage("ovix-cli: orientation: %.*s\n", static_cast<int>(wrong.size()), wrong.data());
        return 1;
    }
    const int status = WithOutputWritten(output, 0);
    for (const std::string& warning : notes.warnings) ErrorMessage("ovix-cli: %s\n", warning.c_str());
    return status;
}

// One line after the other, on this thread.
int RunStreamingBatch(int in, const CCliOptions& options, bool readsMayWait, COutput& output,
                      int& readErrno) {
    int status = 0;
    std::string& out = output.pending;
    out.reserve(kChunk + 256);
    CBatchAnswers answers(options);
    std::string problem;
    CBatchReader reader([&](const CBatchLine& line) {
        if (output.Failed()) return;  // the rest of this chunk: nobody reads the answers
        const bool answered = answers.Answer(line, out, problem);
        if (!answered || !problem.empty()) {
            // Messages go out after the answers to the lines before them (a warning after its
            // own line's answer), also when both streams are one file.
            output.Flush();
            ReportLineMessages(line.number, problem);
            if (!answered) status = 1;
        }
        if (out.size() >= kChunk) output.Flush();
    });

    static char buffer[kChunk];
    // Reading stops at the first failed write: nobody takes the answers any more.
    while (!output.Failed()) {
        if (readsMayWait && !out.empty() && !output.Flush()) break;
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got > 0) {
            reader.Feed({buffer, static_cast<std::size_t>(got)});
        } else if (got == 0) {
            reader.Finish();
            break;
        } else if (errno != EINTR) {
            readErrno = errno;
            break;
        }
    }
    return status;
}

int UsableCores() {
#ifdef _WIN32
    return 1;  // the Windows build answers on one thread
#else
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
#endif
}

int RunBatch(const CCliOptions& options, COutput& output) {
    const bool fromStdin = options.inputs.empty() || options.inputs[0] == "-";
    const std::string name = fromStdin ? "standard input" : "'" + Printable(options.inputs[0]) + "'";
    const int in = fromStdin ? STDIN_FILENO : ::open(options.inputs[0].c_str(), kOpenForReading);
    if (in < 0) {
        ErrorMessage("ovix-cli: cannot open %s: %s\n", name.c_str(), std::strerror(errno));
        return 2;
    }
    // A pipe, terminal or socket may make the next read wait: what is answered must be out by
    // then, or a coprocess waits for its answer forever. A regular file never waits, so its
    // answers go out in big chunks.
    struct stat info{};
    const bool readsMayWait = ::fstat(in, &info) != 0 || !S_ISREG(info.st_mode);

    int status = 0;
    int readErrno = 0;
    // A file is answered on every core unless told otherwise; a pipe or terminal on one, which
    // keeps the answer to each line coming before the next read.
    const int threads = options.jobs ? *options.jobs : readsMayWait ? 1 : UsableCores();
    status = threads > 1 ? RunBlockBatch(in, options, threads, output, readErrno) : -1;
    if (status < 0) status = RunStreamingBatch(in, options, readsMayWait, output, readErrno);
    if (!fromStdin) ::close(in);
    if (!output.Flush()) {
        output.ReportFailure();
        return 2;
    }
    if (readErrno != 0) {
        ErrorMessage("ovix-cli: cannot read %s: %s\n", name.c_str(), std::strerror(readErrno));
        return 2;
    }
    return status;
}

int Run(const CCliOptions& options, COutput& output) {
    switch (options.mode) {
    case CCliOptions::Mode::kHelp:
        output.pending = kCliUsage;
        return WithOutputWritten(output, 0);
    case CCliOptions::Mode::kVersion:
        output.pending = "ovix-cli 1.0.0.1\n";
        return WithOutputWritten(output, 0);
    case CCliOptions::Mode::kBatch:
        return RunBatch(options, output);
    case CCliOptions::Mode::kScene:
        return RunScene(options, output);
    case CCliOptions::Mode::kTour:
        return RunTour(options, output);
    case CCliOptions::Mode::kWeb:
        return RunWeb(options, output);
    case CCliOptions::Mode::kServe:
        return RunServe(options, output);
    case CCliOptions::Mode::kSingle:
        break;
    }
    return options.inverse ? RunInverse(options, output) : RunSingle(options, output);
}

}  // namespace

int main(int argc, char** argv) {
    // A picture is the helper program's job, with its own options.
    if (WantsRender(argc, argv)) {
        if (const int status = CheckRenderArguments(argc, argv); status >= 0) return status;
        return RunRenderHelper(argc, argv);
    }

    CCliOptions options;
    const std::string error = ParseCliOptions(argc, argv, options);
    if (!error.empty()) {
        ErrorMessage("ovix-cli: %s\n%s", error.c_str(), kCliTryHelp);
        return 2;
    }
    CatchStopSignals();
    COutput output;
    const int status = Run(options, output);
    // Stopped by a signal: the shell's usual status for it. An edit in place that a signal did
    // not stop was done, the file replaced: that is what the status says.
    const bool editDone = options.mode == CCliOptions::Mode::kScene && options.inPlace && status == 0;
    // Ctrl-C is how a server is meant to end.
    const bool served = options.mode == CCliOptions::Mode::kServe && status == 0;
    if (const int signal = StopSignal(); signal != 0 && !editDone && !served) return 128 + signal;
    return status;
}
