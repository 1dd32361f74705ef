/*
 * Streams gzip on zlib in both directions. CGunzipSource pulls compressed chunks from the wrapped
 * source and inflates them into a fixed buffer. Each nonempty slice it returns points into that
 * buffer, so it is overwritten by the next Next. It reads one gzip member after another, checks
 * that any bytes after a member begin with the magic, and fails once total output passes
 * limits.maxBytes. CGzipSink deflates writes through a buffer of the same size and forwards each
 * piece to the wrapped sink. Errors stick: after a failure, Next and Write return false with
 * Error() set.
 */
#include "scene/read/gzip.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The size of the output buffer used by both directions, 256 KiB.
constexpr std::size_t kOutChunk = 256 * 1024;

// Rounds down: 1.5 MiB prints as "1 MiB".
std::string MiB(std::uint64_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

class CGunzipSource final : public CByteSource {
public:
    CGunzipSource(std::unique_ptr<CByteSource> in, const CGunzipLimits& limits)
        : m_in(std::move(in)), m_limits(limits), m_out(kOutChunk)
    {
        // Zeroing leaves zalloc, zfree and opaque null, which makes zlib use its default
        // allocator.
        std::memset(&m_z, 0, sizeof m_z);
        // 16 + MAX_WBITS: gzip framing only, so a zlib or raw stream is not taken for one.
        if (inflateInit2(&m_z, 16 + MAX_WBITS) != Z_OK)
            m_error = "cannot start gunzip (out of memory)";
        else
            m_live = true;
    }
    ~CGunzipSource() override
    {
        // inflateEnd is called only when inflateInit2 succeeded.
        if (m_live)
            inflateEnd(&m_z);
    }

    bool Next(std::string_view& chunk) override
    {
        // The stream stays ended after an error or after a clean end.
        if (!m_error.empty() || m_done)
            return false;
        for (;;) {
            // A new input chunk is fetched only once zlib has consumed all of the previous one.
            if (m_z.avail_in == 0 && !m_inEnded) {
                std::string_view in;
                if (m_in->Next(in)) {
                    m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
                    m_z.avail_in = static_cast<uInt>(in.size());
                    m_read += in.size();
                } else if (!m_in->Error().empty()) {
                    return Fail(m_in->Error());
                } else {
                    m_inEnded = true;
                }
            }
            // Running out of input is a clean end only right after a member has finished. A file
            // with no bytes at all gets its own message.
            if (m_z.avail_in == 0 && m_inEnded) {
                if (m_betweenMembers) {
                    m_done = true;
                    return false;
                }
                return Fail(m_written == 0 && m_read == 0 ? "empty gzip data"
                                                          : "truncated gzip data (the file ends inside the compressed stream)");
            }
            if (m_betweenMembers) {
                // Another member must start with the magic; anything else is not ours to drop.
                if (m_z.avail_in >= 1 && m_z.next_in[0] != 0x1f)
                    return Fail("unexpected bytes after the end of the gzip data");
                if (m_z.avail_in >= 2 && m_z.next_in[1] != 0x8b)
                    return Fail("unexpected bytes after the end of the gzip data");
                m_betweenMembers = false;
            }
            m_z.next_out = reinterpret_cast<Bytef*>(m_out.data());
            m_z.avail_out = static_cast<uInt>(m_out.size());
            int rc = inflate(&m_z, Z_NO_FLUSH);
            std::size_t produced = m_out.size() - m_z.avail_out;
            if (rc == Z_STREAM_END) {
                // inflateReset keeps the gzip window setting and prepares the same stream for a
                // following member.
                inflateReset(&m_z);
                m_betweenMembers = true;
            } else if (rc == Z_BUF_ERROR) {
                // No progress possible: wants more input (handled above) - not an error here.
            } else if (rc != Z_OK) {
                return Fail(std::string("corrupt gzip data (") + (m_z.msg ? m_z.msg : "inflate failed") + ")");
            }
            // Calls that give no output, such as those that consume only header bytes or end a
            // member, loop for more input, so every returned chunk is nonempty.
            if (produced == 0)
                continue;
            m_written += produced;
            // The total is checked after it is counted, so the chunk that crosses the limit fails
            // and is never handed out.
            if (m_written > m_limits.maxBytes)
                return Fail("gzip data expands beyond " + MiB(m_limits.maxBytes) + "; refused as a gzip bomb");
            chunk = std::string_view(m_out.data(), produced);
            return true;
        }
    }
    const std::string& Error() const override { return m_error; }
    bool IsGzip() const override { return true; }

private:
    bool Fail(std::string message)
    {
        m_error = std::move(message);
        return false;
    }

    std::unique_ptr<CByteSource> m_in;
    CGunzipLimits m_limits;
    std::vector<char> m_out;
    z_stream m_z;
    bool m_live = false;
    bool m_inEnded = false;
    bool m_betweenMembers = false;
    bool m_done = false;
    std::uint64_t m_read = 0;
    std::uint64_t m_written = 0;
    std::string m_error;
};

class CGzipSink final : public CByteSink {
public:
    explicit CGzipSink(CByteSink& out) : m_out(out), m_buf(kOutChunk)
    {
        std::memset(&m_z, 0, sizeof m_z);
        // 16 + MAX_WBITS writes gzip framing, and memLevel 8 is zlib's default.
        if (deflateInit2(&m_z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            m_error = "cannot start gzip (out of memory)";
        else
            m_live = true;
    }
    ~CGzipSink() override
    {
        if (m_live)
            deflateEnd(&m_z);
    }

    bool Write(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            // avail_in is 32 bits: feed a large write in pieces.
            std::size_t piece = std::min<std::size_t>(bytes.size(), 1u << 30);
            if (!Deflate(bytes.substr(0, piece), Z_NO_FLUSH))
                return false;
            bytes.remove_prefix(piece);
        }
        // Returns false when an earlier call had already failed.
        return m_error.empty();
    }
    bool Finish() override
    {
        // Z_FINISH is fed only once, and later calls go straight to finishing the wrapped sink.
        if (!m_finished) {
            m_finished = true;
            if (!Deflate({}, Z_FINISH))
                return false;
        }
        if (!m_error.empty())
            return false;
        if (!m_out.Finish()) {
            m_error = m_out.Error();
            return false;
        }
        return true;
    }
    const std::string& Error() const override { return m_error; }

private:
    bool Deflate(std::string_view in, int flush)
    {
        if (!m_error.empty())
            return false;
        // An empty input gives avail_in 0, which is how Finish drives Z_FINISH.
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        m_z.avail_in = static_cast<uInt>(in.size());
        for (;;) {
            m_z.next_out = reinterpret_cast<Bytef*>(m_buf.data());
            m_z.avail_out = static_cast<uInt>(m_buf.size());
            int rc = deflate(&m_z, flush);
            if (rc == Z_STREAM_ERROR) {
                m_error = "gzip compression failed";
                return false;
            }
            std::size_t produced = m_buf.size() - m_z.avail_out;
            if (produced && !m_out.Write(std::string_view(m_buf.data(), produced))) {
                m_error = m_out.Error();
                return false;
            }
            // With Z_FINISH the loop runs until Z_STREAM_END. Otherwise it stops once all input is
            // consumed and the buffer was not filled; a full buffer means deflate may have more
            // output pending.
            if (flush == Z_FINISH ? rc == Z_STREAM_END : (m_z.avail_in == 0 && m_z.avail_out != 0))
                return true;
        }
    }

    CByteSink& m_out;
    std::vector<char> m_buf;
    z_stream m_z;
    bool m_live = false;
    bool m_finished = false;
    std::string m_error;
};

}  // namespace

bool HasGzipMagic(std::string_view bytes)
{
    // The casts are needed because char may be signed, so 0x8b would not compare equal.
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

std::unique_ptr<CByteSource> MakeGunzipSource(std::unique_ptr<CByteSource> compressed,
                                              const CGunzipLimits& limits)
{
    return std::make_unique<CGunzipSource>(std::move(compressed), limits);
}

std::unique_ptr<CByteSink> MakeGzipSink(CByteSink& out)
{
    return std::make_unique<CGzipSink>(out);
}
