/*
 * Provides the byte sources and sinks that the scene reader works through. Files are opened by
 * path or through a duplicated descriptor, checked to be regular, and read in 256 KiB chunks by
 * CFileSource. Its first chunk is read ahead, so that SourceOfFd can spot the gzip magic and wrap
 * the file in CGunzippedFile. A file source compares the file's stat from open time with its state
 * at the end, so a file rewritten during the read gives an error rather than a mixed scene. Memory
 * sources, a stoppable wrapper, a buffered descriptor sink and a string sink complete the set.
 */
#include "scene/read/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "scene/read/gzip.h"

namespace {

constexpr std::size_t kReadChunk = 256 * 1024;

// Size, modification time and status-change time, down to nanoseconds, must all match before the
// file counts as unchanged.
bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Reads a regular file into one reused buffer. Each chunk it returns is a view of m_buf, so it
// stays valid only until the next read.
class CFileSource final : public CByteSource {
public:
    // positional: read with pread from the file's start, leaving fd's own offset alone (a
    // descriptor someone else holds open and reads too).
    // limit: read no further than this many bytes, and take the end there as the file's.
    CFileSource(int fd, const struct stat& opened, bool positional = false,
                std::optional<std::uint64_t> limit = std::nullopt)
        : m_fd(fd), m_opened(opened), m_buf(kReadChunk), m_positional(positional), m_limit(limit) {}
    // The source owns the descriptor and closes it however it ends, including a failed Prime.
    ~CFileSource() override { ::close(m_fd); }

    // Reads the first chunk ahead, so that the caller can look for the gzip magic.
    bool Prime()
    {
        // m_primed is set only when a chunk was read, so an empty file leaves nothing pending.
        // Prime fails only when an error was recorded.
        m_primed = Read(m_pending);
        return m_error.empty();
    }
    std::string_view Pending() const { return m_primed ? m_pending : std::string_view(); }
    // An fstat failure counts as changed too.
    bool ChangedSinceOpen() const
    {
        struct stat now {};
        return ::fstat(m_fd, &now) != 0 || !SameFile(now, m_opened);
    }

    bool Next(std::string_view& chunk) override
    {
        if (m_primed) {
            m_primed = false;
            chunk = m_pending;
            return true;
        }
        return Read(chunk);
    }
    const std::string& Error() const override { return m_error; }
    bool IsGzip() const override { return false; }

private:
    bool Read(std::string_view& chunk)
    {
        if (!m_error.empty() || m_ended)
            return false;
        // Reaching the limit ends the read cleanly. Reaching end of file first means the file is
        // shorter than the prefix, and the end-of-file branch below reports that as a change.
        if (m_limit && m_total >= *m_limit) {
            m_ended = true;
            return false;
        }
        for (;;) {
            std::size_t want = m_buf.size();
            if (m_limit)
                want = static_cast<std::size_t>(std::min<std::uint64_t>(want, *m_limit - m_total));
            // pread at m_total leaves the descriptor's offset alone. A descriptor made by F_DUPFD
            // shares its offset with the original, so read would move the caller's offset too.
            ssize_t n = m_positional ? ::pread(m_fd, m_buf.data(), want, static_cast<off_t>(m_total))
                                     : ::read(m_fd, m_buf.data(), want);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                m_error = std::string("cannot read: ") + std::strerror(errno);
                return false;
            }
            m_total += static_cast<std::uint64_t>(n);
            if (n == 0) {
                m_ended = true;
                // A file rewritten while we read it would give a scene that never existed.
                struct stat now {};
                // At end of file, the byte count must equal the size at open and the stat must
                // still match. A limited source that reaches end of file before its limit is
                // always reported as changed.
                if (m_limit || ::fstat(m_fd, &now) != 0 || !SameFile(now, m_opened) ||
                    m_total != static_cast<std::uint64_t>(m_opened.st_size))
                    m_error = "the file changed while it was read";
                return false;
            }
            chunk = std::string_view(m_buf.data(), static_cast<std::size_t>(n));
            return true;
        }
    }

    int m_fd;
    struct stat m_opened;
    std::vector<char> m_buf;
    std::string_view m_pending;
    bool m_primed = false;
    bool m_ended = false;
    std::uint64_t m_total = 0;
    bool m_positional = false;
    std::optional<std::uint64_t> m_limit;
    std::string m_error;
};

// A gunzipped file: when the gzip data turns out broken because someone was rewriting the file,
// that is what the message says.
class CGunzippedFile final : public CByteSource {
public:
    // The raw pointer is taken before the move hands the file to the gunzip source, and stays
    // usable while m_gunzip lives.
    CGunzippedFile(std::unique_ptr<CFileSource> file, const CGunzipLimits& limits)
        : m_file(file.get()), m_gunzip(MakeGunzipSource(std::move(file), limits)) {}
    bool Next(std::string_view& chunk) override
    {
        if (m_gunzip->Next(chunk))
            return true;
        // Only the first error is kept; a clean end of data leaves m_error empty.
        if (!m_gunzip->Error().empty() && m_error.empty())
            m_error = m_file->ChangedSinceOpen() ? "the file changed while it was read" : m_gunzip->Error();
        return false;
    }
    const std::string& Error() const override { return m_error; }
    bool IsGzip() const override { return true; }

private:
    CFileSource* m_file;  // owned by m_gunzip
    std::unique_ptr<CByteSource> m_gunzip;
    std::string m_error;
};

class CMemorySource final : public CByteSource {
public:
    // A chunk size of 0 becomes 1, so that Next always advances.
    CMemorySource(std::string bytes, std::size_t chunkSize)
        : m_bytes(std::move(bytes)), m_chunk(chunkSize ? chunkSize : 1) {}
    bool Next(std::string_view& chunk) override
    {
        if (m_at >= m_bytes.size())
            return false;
        // substr clamps the last chunk: 10 bytes in chunks of 4 come out as 4, 4 and 2.
        chunk = std::string_view(m_bytes).substr(m_at, m_chunk);
        m_at += chunk.size();
        return true;
    }
    const std::string& Error() const override { return m_error; }
    bool IsGzip() const override { return false; }

private:
    std::string m_bytes;
    std::size_t m_chunk;
    std::size_t m_at = 0;
    std::string m_error;
};

class CStoppableSource final : public CByteSource {
public:
    CStoppableSource(std::unique_ptr<CByteSource> inner, std::function<bool()> stop)
        : m_inner(std::move(inner)), m_stop(std::move(stop)) {}
    bool Next(std::string_view& chunk) override
    {
        // The stop is checked before each chunk. Once it fires, the source stays stopped and
        // reports "stopped" in place of the inner error.
        if (m_error.empty() && m_stop())
            m_error = "stopped";
        return m_error.empty() && m_inner->Next(chunk);
    }
    const std::string& Error() const override { return m_error.empty() ? m_inner->Error() : m_error; }
    bool IsGzip() const override { return m_inner->IsGzip(); }
    CUtf16 Utf16() const override { return m_inner->Utf16(); }

private:
    std::unique_ptr<CByteSource> m_inner;
    std::function<bool()> m_stop;
    std::string m_error;
};

class CFdSink final : public CByteSink {
public:
    explicit CFdSink(int fd) : m_fd(fd) { m_buf.reserve(kReadChunk); }
    bool Write(std::string_view bytes) override
    {
        if (!m_error.empty())
            return false;
        // Small writes collect in m_buf. A write that would overflow it flushes first, and one of
        // 256 KiB or more then goes straight to the descriptor without being copied.
        if (m_buf.size() + bytes.size() > kReadChunk) {
            if (!Flush())
                return false;
            if (bytes.size() >= kReadChunk)
                return WriteAll(bytes);
        }
        m_buf.append(bytes);
        return true;
    }
    bool Finish() override { return m_error.empty() && Flush(); }
    const std::string& Error() const override { return m_error; }

private:
    bool Flush()
    {
        bool ok = WriteAll(m_buf);
        m_buf.clear();
        return ok;
    }
    bool WriteAll(std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            // A write that returns 0 would make this loop spin, so it is recorded as an EIO error.
            if (n <= 0) {
                m_error = std::string("cannot write: ") + std::strerror(n < 0 ? errno : EIO);
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    int m_fd;
    std::string m_buf;
    std::string m_error;
};

class CStringSink final : public CByteSink {
public:
    // Appends to the caller's string, which must outlive the sink; this sink never fails.
    explicit CStringSink(std::string* out) : m_out(out) {}
    bool Write(std::string_view bytes) override
    {
        m_out->append(bytes);
        return true;
    }
    bool Finish() override { return true; }
    const std::string& Error() const override { return m_error; }

private:
    std::string* m_out;
    std::string m_error;
};

}  // namespace

std::unique_ptr<CByteSource> OpenByteSource(const std::string& path, std::string* error)
{
    return OpenByteSource(path, CGunzipLimits{}, error);
}

namespace {

// The source of the file open on fd (which it owns from here on).
std::unique_ptr<CByteSource> SourceOfFd(int fd, bool positional, const CGunzipLimits& limits, std::string* error,
                                        std::optional<std::uint64_t> limit = std::nullopt)
{
    // The function owns fd from its call, so every failure path here closes it.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *error = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
        ::close(fd);
        return nullptr;
    }
    // O_NONBLOCK only kept a FIFO from blocking the open; a regular file ignores it anyway.
    if (!positional)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The stat taken here is what every later change check compares against.
    auto file = std::make_unique<CFileSource>(fd, st, positional, limit);
    // On a failed prime, the file source's destructor closes fd.
    if (!file->Prime()) {
        *error = file->Error();
        return nullptr;
    }
    // Only the first chunk is checked for the magic. A plain file is returned with that chunk
    // still pending, to come from its first Next.
    if (HasGzipMagic(file->Pending()))
        return std::make_unique<CGunzippedFile>(std::move(file), limits);
    return file;
}

}  // namespace

std::unique_ptr<CByteSource> OpenByteSource(const std::string& path, const CGunzipLimits& limits,
                                            std::string* error)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and SourceOfFd then refuses
    // it as not a regular file. O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    return SourceOfFd(fd, false, limits, error);
}

std::unique_ptr<CByteSource> OpenByteSourceOnFd(int fd, std::string* error)
{
    return OpenByteSourceOnFd(fd, CGunzipLimits{}, error);
}

std::unique_ptr<CByteSource> OpenByteSourceOnFd(int fd, const CGunzipLimits& limits, std::string* error)
{
    // The source owns and closes the duplicate, so the caller's fd stays open; positional reads
    // leave their shared offset where it was.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    return SourceOfFd(own, true, limits, error);
}

std::unique_ptr<CByteSource> OpenByteSourceOnFdPrefix(int fd, std::uint64_t size, std::string* error)
{
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    // The source reads only the first size bytes, positionally, and uses the default gunzip
    // limits.
    return SourceOfFd(own, true, CGunzipLimits{}, error, size);
}

std::unique_ptr<CByteSource> OpenSceneBytes(std::string bytes)
{
    // Gzip is decided from the magic before the bytes are moved into the memory source.
    const bool gzip = HasGzipMagic(bytes);
    std::unique_ptr<CByteSource> source = MakeMemoryByteSource(std::move(bytes));
    return gzip ? MakeGunzipSource(std::move(source)) : std::move(source);
}

std::unique_ptr<CByteSource> MakeMemoryByteSource(std::string bytes, std::size_t chunkSize)
{
    return std::make_unique<CMemorySource>(std::move(bytes), chunkSize);
}

std::unique_ptr<CByteSource> MakeStoppableSource(std::unique_ptr<CByteSource> inner, std::function<bool()> stop)
{
    return std::make_unique<CStoppableSource>(std::move(inner), std::move(stop));
}

std::unique_ptr<CByteSink> MakeFdSink(int fd)
{
    return std::make_unique<CFdSink>(fd);
}

std::unique_ptr<CByteSink> MakeStringSink(std::string* out)
{
    return std::make_unique<CStringSink>(out);
}
