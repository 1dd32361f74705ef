/*
 * Reads tour keys from a file or standard input in 64 KiB chunks through CBatchReader. The
 * reader's callback checks each line, reports its messages through say as "line N: ..." and
 * appends each accepted key together with its line number. A rejected line sets status to 1 but
 * reading goes on, so every bad line is reported. Failing to open or read returns 2; a clean read
 * with fewer than two keys returns 1.
 */
#include "camera/tour_keys.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "calc/view_orientation.h"
#include "calc/precise_orientation.h"
#include "camera/batch_reader.h"
#include "camera/camera_notes.h"
#include "text/printable.h"

namespace {

void SayEach(const std::function<void(const std::string&)>& say, long long line, const std::vector<std::string>& messages) {
    for (const std::string& message : messages) say("line " + std::to_string(line) + ": " + message);
}

}  // namespace

int ReadTourKeys(const std::string& file, bool strict, std::vector<CTourKey>& keys, std::vector<long long>& lines,
                 const std::function<void(const std::string&)>& say) {
    const bool fromStdin = file.empty() || file == "-";
    const std::string name = fromStdin ? "standard input" : "'" + Printable(file) + "'";
    std::FILE* in = fromStdin ? stdin : std::fopen(file.c_str(), "rbe");
    if (in == nullptr) {
        say("cannot open " + name + ": " + std::strerror(errno));
        return 2;
    }
    static constexpr const char* kBoxes[] = {"position", "target", "up"};
    int status = 0;
    CBatchReader reader([&](const CBatchLine& line) {
        CCameraNotes notes;
        // The tail is only checked when the count is right, so a line gets at most one of these
        // two errors.
        if (line.tokens != 9) {
            notes.errors.push_back("expected nine numbers, got " + std::to_string(line.tokens));
        } else if (line.hasTail) {
            notes.errors.push_back("a key is nine numbers alone: a tour has one DEF name and description");
        }
        for (const CBatchLine::Noted& token : line.noted) {
            // Token index 0 to 8 over 3 picks the box: index 4 is in "target".
            NoteToken(kBoxes[token.index / 3], token.text, token.reading, line.values[token.index], 2, notes);
        }
        const double* v = line.values;
        const CTourKey key{{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}};
        // The camera is judged only on a line whose numbers all read well.
        if (notes.errors.empty()) {
            if (FindPreciseFallbacks(key.position, key.target, key.up) & kPositionIsTarget) {
                notes.errors.push_back("position: equals the target, so the camera has nowhere to look");
            } else {
                NoteCamera(key.position, key.target, key.up, true, notes);
            }
        }
        // With strict every warning becomes an error, so the line is rejected.
        if (strict) {
            notes.errors.insert(notes.errors.end(), notes.warnings.begin(), notes.warnings.end());
            notes.warnings.clear();
        }
        SayEach(say, line.number, notes.warnings);
        if (!notes.errors.empty()) {
            SayEach(say, line.number, notes.errors);
            status = 1;
            // A rejected line adds nothing, which keeps keys and lines the same length.
            return;
        }
        keys.push_back(key);
        lines.push_back(line.number);
    });
    char buffer[1 << 16];
    int readErrno = 0;
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, in);
        if (got > 0) reader.Feed({buffer, got});
        // A full buffer may have more behind it; a short read is the end of the input or an error.
        if (got == sizeof buffer) continue;
        if (std::ferror(in)) {
            readErrno = errno;
        } else {
            // Finish runs only on a clean end, so that a last line without a newline still reaches
            // the callback.
            reader.Finish();
        }
        break;
    }
    if (!fromStdin) std::fclose(in);
    if (readErrno != 0) {
        say("cannot read " + name + ": " + std::strerror(readErrno));
        return 2;
    }
    // The count is only checked when no line failed.
    if (status == 0 && keys.size() < 2) {
        say(name + ": a tour needs at least two key cameras, got " + std::to_string(keys.size()));
        return 1;
    }
    return status;
}
