/*
 * Finds processes by scanning /proc: ProcessesWith takes each all-digit directory, reads its
 * cmdline and environ through Entries, which splits a file at NUL bytes, and keeps the pid only if
 * Contains finds both the argument and the environment entry as whole entries.
 */
#include "tests/ui/process_list.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>

namespace {

// The NUL-separated entries of /proc/<pid>/<file>.
std::vector<std::string> Entries(const std::string& pid, const char* file) {
    // A file that cannot be read, such as a vanished process's, gives no entries.
    std::ifstream in("/proc/" + pid + "/" + file, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < all.size()) {
        // find gives npos when no NUL follows, so min ends a last, unterminated entry at the
        // string's end: "a\0b" yields "a" then "b".
        const std::size_t end = std::min(all.find('\0', start), all.size());
        entries.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

bool Contains(const std::vector<std::string>& entries, const std::string& entry) {
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

}  // namespace

std::vector<pid_t> ProcessesWith(const std::string& argument, const std::string& envEntry) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return found;
    while (const dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        // Only all-digit names are process directories; ".", ".." and "self" are skipped.
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        if (!Contains(Entries(pid, "cmdline"), argument)) continue;
        if (!Contains(Entries(pid, "environ"), envEntry)) continue;
        found.push_back(static_cast<pid_t>(std::atoi(pid.c_str())));
    }
    closedir(proc);
    return found;
}
