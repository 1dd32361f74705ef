// ovix-cli: the calculator's Update for scripts, one camera from the arguments or many in batch.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "calc/calc_core.h"
#include "calc/view_orientation.h"
#include "cli/batch_reader.h"
#include "cli/options.h"

namespace {

constexpr std::size_t kChunk = 1 << 16;

// The line the calculator shows for the texts in calc, or the X3D element with the same texts.
void AppendLine(std::string& out, bool x3d, CCalcCore& calc) {
    if (x3d) {
        out += "<Viewpoint position='";
        out += calc.m_strPosition;
        out += "' orientation='";
        out += calc.m_strOrientation;
        out += "'/>";
    } else {
        calc.BuildResult();
        out += calc.m_strResult;
    }
    out += '\n';
}

bool Flush(std::string& out) {
    const bool ok = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
    out.clear();
    return ok;
}

int RunSingle(const CCliOptions& options) {
    CCalcCore calc;
    calc.m_strPosition = options.inputs[0];
    calc.m_strTarget = options.inputs[1];
    calc.m_strUp = options.inputs[2];
    calc.OnUpdate();

    std::string out;
    AppendLine(out, options.x3d, calc);
    if (!Flush(out) || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "ovix-cli: cannot write the output\n");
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

int RunBatch(const CCliOptions& options) {
    const bool fromStdin = options.inputs.empty() || options.inputs[0] == "-";
    const char* const name = fromStdin ? "standard input" : options.inputs[0].c_str();
    std::FILE* in = fromStdin ? stdin : std::fopen(name, "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "ovix-cli: cannot open '%s': %s\n", name, std::strerror(errno));
        return 2;
    }

    int status = 0;
    bool writeOk = true;
    std::string out;
    out.reserve(kChunk + 256);
    CCalcCore calc;  // reused, so that its texts keep their storage from line to line
    CBatchReader reader([&](const CBatchLine& line) {
        if (line.tokens != 9) {
            std::fprintf(stderr, "ovix-cli: line %lld: expected nine numbers, got %lld\n",
                         static_cast<long long>(line.number), static_cast<long long>(line.tokens));
            status = 1;
            return;
        }
        const double* v = line.values;
        const CVector3 position(v[0], v[1], v[2]);
        const CVector3 target(v[3], v[4], v[5]);
        const CVector3 up(v[6], v[7], v[8]);
        calc.m_strPosition.clear();
        position.AppendFormat(calc.m_strPosition);
        calc.m_strOrientation.clear();
        ViewOrientation(position, target, up).AppendFormat(calc.m_strOrientation);
        AppendLine(out, options.x3d, calc);
        if (out.size() >= kChunk) writeOk = Flush(out) && writeOk;
    });

    static char buffer[kChunk];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) reader.Feed({buffer, got});
    const bool readOk = !std::ferror(in);
    const int readErrno = errno;
    reader.Finish();
    writeOk = Flush(out) && writeOk;
    if (!fromStdin) std::fclose(in);

    if (!readOk) {
        std::fprintf(stderr, "ovix-cli: cannot read '%s': %s\n", name, std::strerror(readErrno));
        return 2;
    }
    if (!writeOk || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "ovix-cli: cannot write the output\n");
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
    switch (options.mode) {
    case CCliOptions::Mode::kHelp:
        std::fputs(kCliUsage, stdout);
        return 0;
    case CCliOptions::Mode::kVersion:
        std::puts("ovix-cli 1.0.0.1");
        return 0;
    case CCliOptions::Mode::kBatch:
        return RunBatch(options);
    case CCliOptions::Mode::kSingle:
        break;
    }
    return RunSingle(options);
}
