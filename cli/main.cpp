// ovix-cli: the calculator's Update for scripts, one camera from the arguments or many in batch.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "calc/calc_core.h"
#include "cli/answer_writer.h"
#include "cli/batch_answers.h"
#include "cli/batch_reader.h"
#include "cli/block_batch.h"
#include "cli/options.h"
#include "cli/output.h"
#include "text/printable.h"

namespace {

constexpr std::size_t kChunk = 1 << 16;

// Status 2 after a failed write, reported once; else the given status.
int WithOutputWritten(COutput& output, int status) {
    if (!output.Flush()) {
        output.ReportFailure();
        return 2;
    }
    return status;
}

int RunSingle(const CCliOptions& options, COutput& output) {
    CCalcCore calc;
    calc.m_nDecimals = options.decimals;
    calc.m_strPosition = options.inputs[0];
    calc.m_strTarget = options.inputs[1];
    calc.m_strUp = options.inputs[2];
    calc.ComputeOrientation();

    CAnswerWriter(options).AppendViewpoint(output.pending, calc.m_strPosition,
                                           calc.m_strOrientation, calc.m_strTarget);
    // Written before the messages, so that they come after it on a shared terminal.
    if (!output.Flush()) {
        output.ReportFailure();
        return 2;
    }
    if (options.verbose) {
        std::fprintf(stderr, "position: %s\ntarget: %s\nup: %s\norientation: %s\n",
                     calc.m_strPosition.c_str(), calc.m_strTarget.c_str(), calc.m_strUp.c_str(),
                     calc.m_strOrientation.c_str());
    }
    // A text that did not hold three numbers is the only one the calculator clears.
    int status = 0;
    const std::pair<const char*, const std::string*> inputs[] = {
        {"position", &calc.m_strPosition}, {"target", &calc.m_strTarget}, {"up", &calc.m_strUp}};
    for (const auto& [name, text] : inputs) {
        if (text->empty()) {
            std::fprintf(stderr, "ovix-cli: %s: expected three numbers\n", name);
            status = 1;
        }
    }
    return status;
}

int RunInverse(const CCliOptions& options, COutput& output) {
    CAxisAngle orientation;
    if (!orientation.Parse(options.inputs[0])) {
        std::fprintf(stderr, "ovix-cli: orientation: expected four numbers\n");
        return 1;
    }
    if (!CAnswerWriter(options).AppendInverse(output.pending, orientation)) {
        std::fprintf(stderr, "ovix-cli: orientation: the axis has zero length\n");
        return 1;
    }
    return WithOutputWritten(output, 0);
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
        if (!answers.Answer(line, out, problem)) {
            // Messages go out after the answers to the lines before them, also when both
            // streams are one file.
            output.Flush();
            std::fprintf(stderr, "ovix-cli: line %lld: %s\n", static_cast<long long>(line.number),
                         problem.c_str());
            status = 1;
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
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

int RunBatch(const CCliOptions& options, COutput& output) {
    const bool fromStdin = options.inputs.empty() || options.inputs[0] == "-";
    const std::string name = fromStdin ? "standard input" : "'" + Printable(options.inputs[0]) + "'";
    const int in = fromStdin ? STDIN_FILENO : ::open(options.inputs[0].c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        std::fprintf(stderr, "ovix-cli: cannot open %s: %s\n", name.c_str(), std::strerror(errno));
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
        std::fprintf(stderr, "ovix-cli: cannot read %s: %s\n", name.c_str(), std::strerror(readErrno));
        return 2;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    CCliOptions options;
    const std::string error = ParseCliOptions(argc, argv, options);
    if (!error.empty()) {
        std::fprintf(stderr, "ovix-cli: %s\n%s", error.c_str(), kCliUsage);
        return 2;
    }
    COutput output;
    switch (options.mode) {
    case CCliOptions::Mode::kHelp:
        output.pending = kCliUsage;
        return WithOutputWritten(output, 0);
    case CCliOptions::Mode::kVersion:
        output.pending = "ovix-cli 1.0.0.1\n";
        return WithOutputWritten(output, 0);
    case CCliOptions::Mode::kBatch:
        return RunBatch(options, output);
    case CCliOptions::Mode::kSingle:
        break;
    }
    return options.inverse ? RunInverse(options, output) : RunSingle(options, output);
}
