/*
 * Turns a map of file paths to stamps into text and back: Write puts eight numbers, each followed
 * by a space, then the path and a newline for each file; Read parses those records back and fails
 * on anything partial.
 */
#include "render/checked_files.h"

#include <charconv>

std::string WriteCheckedFiles(const CCheckedFiles& files) {
    std::string out;
    for (const auto& [path, s] : files) {
        // The path's byte length is written before the path, so Read takes exactly that many bytes
        // and a path holding spaces or newlines comes back whole.
        for (const long long n : {static_cast<long long>(s.device), static_cast<long long>(s.inode), s.size, s.mtimeSec,
                                  s.mtimeNsec, s.ctimeSec, s.ctimeNsec, static_cast<long long>(path.size())}) {
            out += std::to_string(n);
            out += ' ';
        }
        out += path;
        out += '\n';
    }
    return out;
}

bool ReadCheckedFiles(std::string_view text, CCheckedFiles* files) {
    files->clear();
    while (!text.empty()) {
        long long n[8] = {};
        for (long long& value : n) {
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // Every number must be followed by a space, so text that ends right after a number
            // fails.
            if (error != std::errc() || end == text.data() + text.size() || *end != ' ') return false;
            text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
        }
        const long long length = n[7];
        // For "5 a.wrl\n", length 5 takes "a.wrl", and the next byte must be '\n'; a length of
        // zero or less is refused.
        if (length <= 0 || static_cast<unsigned long long>(length) >= text.size() ||
            text[static_cast<std::size_t>(length)] != '\n') {
            return false;
        }
        CFileStamp stamp;
        stamp.device = static_cast<unsigned long long>(n[0]);
        stamp.inode = static_cast<unsigned long long>(n[1]);
        stamp.size = n[2];
        stamp.mtimeSec = n[3];
        stamp.mtimeNsec = n[4];
        stamp.ctimeSec = n[5];
        stamp.ctimeNsec = n[6];
        (*files)[std::string(text.substr(0, static_cast<std::size_t>(length)))] = stamp;
        text.remove_prefix(static_cast<std::size_t>(length) + 1);
    }
    return true;
}
