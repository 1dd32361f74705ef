// An advisory lock on a scene file for the whole of one edit, from its first read to the rename
// of the new file over it, so that two writers that both take it never lose one's edit: the
// second waits, and reads what the first wrote. flock(2) on the file itself, so that nothing is
// left beside it; the rename gives the path a new file, so a writer that waited checks that what
// it locked is still the file at the path, and locks that one otherwise.
#pragma once

#include <functional>
#include <string>

class CResolvedFile;

class CFileLock {
public:
    CFileLock() = default;
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;
    ~CFileLock();

    // How long a second writer waits before it gives up.
    static constexpr int kWaitMs = 5000;

    // Locks the file path names (symbolic links followed), waiting at most waitMs while another
    // writer holds it. Returns 0; 1 with *error set when the file cannot be opened, or when it is
    // still held after the wait ("being edited"); kStopped when stop said so while waiting.
    static constexpr int kStopped = 3;
    int Lock(const std::string& path, std::string* error, const std::function<bool()>& stop = {},
             int waitMs = kWaitMs);
    // The same for the file at its resolved folder and name, which is never followed as a link.
    int Lock(const CResolvedFile& file, std::string* error, const std::function<bool()>& stop = {},
             int waitMs = kWaitMs);

    bool Held() const { return m_fd >= 0; }
    // The locked file, open for reading (its attributes are copied from here).
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};
