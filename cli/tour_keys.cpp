/*
 * Reads tour key cameras from a file, or from standard input for an empty name or "-", and checks
 * each line as it arrives. A CBatchReader calls the per-line check while the read loop feeds it
 * buffers. Accepted keys go into keys, with their input line numbers in lines. Rejected lines are
 * reported and set the status to 1.
 */
#include "cli/tour_keys.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "calc/view_orientation.h"
#include "calc/precise_orientation.h"
#include "cli/batch_answers.h"
#include "cli/batch_reader.h"
#include "cli/camera_notes.h"
#include "cli/output.h"
#include "text/printable.h"

namespace {

// Joins the messages with a newline between each pair and none at the end, so {"a", "b"} gives
// "a\nb", one report for the line.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

// keys and lines grow together, so lines[i] is the input line of keys[i]; a bad line does not stop
// reading, so every bad line in the input is reported in one run.
int ReadTourKeys(const std::string& file, bool strict, std::vector<CTourKey>& keys, std::vector<long long>& lines) {
    const bool fromStdin = file.empty() || file == "-";
    const std::string name = fromStdin ? "standard input" : "'" + Printable(file) + "'";
    const int in = fromStdin ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        ErrorMessage("ovix-cli: cannot open %s: %s\n", name.c_str(), std::strerror(errno));
        return 2;
    }
    // A token's index divided by 3 names its box: 0-2 are position, 3-5 target and 6-8 up, so
    // index 7 gives 7 / 3 = 2, "up".
    static constexpr const char* kBoxes[] = {"position", "target", "up"};
    int status = 0;
    CBatchReader reader([&](const CBatchLine& line) {
        CCameraNotes notes;
        if (line.tokens != 9) {
            notes.errors.push_back("expected nine numbers, got " + std::to_string(line.tokens));
        } else if (line.hasTail) {
            notes.errors.push_back("a key is nine numbers alone: a tour has one DEF name and description");
        }
        for (const CBatchLine::Noted& token : line.noted) {
            NoteToken(kBoxes[token.index / 3], token.text, token.reading, line.values[token.index], 2, notes);
        }
        const double* v = line.values;
        const CTourKey key{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}};
        // The camera is checked only when all nine numbers were read without error, since the
        // checks use those values.
        if (notes.errors.empty()) {
            if (FindPreciseFallbacks(key.position, key.target, key.up) & kPositionIsTarget) {
                notes.errors.push_back("position: equals the target, so the camera has nowhere to look");
            } else {
                NoteCamera(key.position, key.target, key.up, true, notes);
            }
        }
        // With strict set, warnings count as errors and reject the key.
        if (strict) {
            notes.errors.insert(notes.errors.end(), notes.warnings.begin(), notes.warnings.end());
            notes.warnings.clear();
        }
        if (!notes.warnings.empty()) ReportLineMessages(line.number, Joined(notes.warnings));
        if (!notes.errors.empty()) {
            ReportLineMessages(line.number, Joined(notes.errors));
            status = 1;
            return;
        }
        keys.push_back(key);
        lines.push_back(line.number);
    });
    char buffer[1 << 16];
    int readErrno = 0;
    // EINTR retries the read; Finish is called only at end of input, while any other read error
    // returns 2 instead.
    for (;;) {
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
    if (!fromStdin) ::close(in);
    if (readErrno != 0) {
        ErrorMessage("ovix-cli: cannot read %s: %s\n", name.c_str(), std::strerror(readErrno));
        return 2;
    }
    // Too few keys is reported only when every line was accepted, so a run with bad lines shows
    // just their messages; either way the status is 1.
    if (status == 0 && keys.size() < 2) {
        ErrorMessage("ovix-cli: %s: a tour needs at least two key cameras, got %zu\n", name.c_str(), keys.size());
        return 1;
    }
    return status;
}
