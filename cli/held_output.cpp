/*
 * Holds every byte written through it until Release: first in a string, and once the total would
 * pass kInMemory, in an unnamed temporary file that the string's bytes are moved into first. The
 * first failure is kept in m_error, and every later Write returns false at once, as it does after
 * a stop signal. HeldScene reads the held bytes from whichever store has them, and Release copies
 * them to standard output in the order they were written.
 */
#include "cli/held_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "cli/output.h"

namespace {

// A file with no name in TMPDIR (or /tmp): nothing is left behind, whatever ends the program.
int OpenUnnamedFile() {
    const char* dir = std::getenv("TMPDIR");
    const std::string folder = dir && *dir ? dir : "/tmp";
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only these errors mean the folder's file system or the kernel offers no unnamed files; any
    // other failure, such as a missing folder, is returned as it is, with errno set.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
    // A file system without unnamed files: a named one, unlinked at once.
    std::string pattern = folder + "/.ovix-cli-output-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

}  // namespace

CHeldOutput::CHeldOutput() : m_out(MakeFdSink(1)) {}

CHeldOutput::~CHeldOutput() {
    if (m_spill >= 0) ::close(m_spill);
}

bool CHeldOutput::Write(std::string_view bytes) {
    if (!m_error.empty()) return false;
    if (StopSignal() != 0) {
        m_error = "stopped";
        return false;
    }
    // Memory is left for the file only when a write would pass kInMemory: with 60 MiB held, a 5
    // MiB write moves everything to the file.
    if (m_spill < 0 && m_held.size() + bytes.size() <= kInMemory) {
        m_held.append(bytes);
        return true;
    }
    if (m_spill < 0) {
        m_spill = OpenUnnamedFile();
        if (m_spill < 0) {
            m_error = std::string("cannot hold the output in a temporary file: ") + std::strerror(errno);
            return false;
        }
        // The string goes to the file before the new bytes, which keeps the bytes in the order
        // they were written, and the exchange leaves m_held empty.
        if (!Spill(std::exchange(m_held, {}))) return false;
    }
    return Spill(bytes);
}

bool CHeldOutput::Spill(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_spill, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_error = std::string("cannot hold the output in a temporary file: ") + std::strerror(n < 0 ? errno : EIO);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        m_spilled += static_cast<std::uint64_t>(n);
    }
    return true;
}

std::unique_ptr<CByteSource> CHeldOutput::HeldScene(std::string* error) const {
    if (m_spill >= 0) return OpenByteSourceOnFd(m_spill, error);
    return OpenSceneBytes(m_held);
}

bool CHeldOutput::Release() {
    if (m_spill < 0) return m_out->Write(std::exchange(m_held, {})) && m_out->Finish();
    std::vector<char> buf(std::size_t{1} << 20);
    // pread reads by offset, so the file position that Spill's writes left at the end does not
    // matter, and m_spilled says where the bytes stop.
    for (std::uint64_t at = 0; at < m_spilled;) {
        const ssize_t n = ::pread(m_spill, buf.data(), buf.size(), static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_error = std::string("cannot read the held output back: ") + std::strerror(n < 0 ? errno : EIO);
            return false;
        }
        if (!m_out->Write(std::string_view(buf.data(), static_cast<std::size_t>(n)))) return false;
        at += static_cast<std::uint64_t>(n);
    }
    return m_out->Finish();
}
