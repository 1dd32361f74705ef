// Helpers of the scene reading and writing tests: a private temporary folder, whole files, gzip
// data made with zlib's own file API (not with the code under test).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "scene/read/byte_source.h"

class CTempFolder {
public:
    // A fresh folder comes from mkdtemp under the system temp directory; if that fails, m_path
    // stays empty.
    CTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ovix-scene-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        if (made)
            m_path = made;
    }
    ~CTempFolder()
    {
        // remove_all with an error_code does not throw, so the destructor cannot throw while a
        // test unwinds.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }
    // Paths are joined with a plain slash and returned as strings, the form the helpers and the
    // opening functions take.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteWhole(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A real temporary file is needed because gzdopen writes through a descriptor. The mode string
// carries the level, so the default gives "wb6".
inline std::string Gzipped(const std::string& bytes, int level = 6)
{
    char name[] = "/tmp/ovix-gz-XXXXXX";
    int fd = ::mkstemp(name);
    gzFile gz = ::gzdopen(fd, ("wb" + std::to_string(level)).c_str());
    ::gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size()));
    ::gzclose(gz);
    // gzclose has written the trailer and closed the descriptor, so reading by name sees the whole
    // stream.
    std::string out = ReadWhole(name);
    ::unlink(name);
    return out;
}

inline std::string Gunzipped(const std::string& bytes)
{
    char name[] = "/tmp/ovix-gz-XXXXXX";
    int fd = ::mkstemp(name);
    (void)!::write(fd, bytes.data(), bytes.size());
    ::lseek(fd, 0, SEEK_SET);
    // Seeking back to the start after writing lets gzread read what was just written.
    gzFile gz = ::gzdopen(fd, "rb");
    std::string out;
    char buf[65536];
    int n;
    while ((n = ::gzread(gz, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    ::gzclose(gz);
    ::unlink(name);
    return out;
}

// Every byte of source, or the error it ended with after "ERROR: ".
inline std::string Drain(CByteSource& source)
{
    std::string out;
    std::string_view chunk;
    while (source.Next(chunk))
        out.append(chunk);
    // Bytes read before a fault are kept and the reason appended, so a source failing after "ab"
    // gives "abERROR: " followed by its message.
    if (!source.Error().empty())
        return out + "ERROR: " + source.Error();
    return out;
}

// The source's error, or "" when it read to the end.
inline std::string DrainError(CByteSource& source)
{
    std::string_view chunk;
    while (source.Next(chunk)) {
    }
    return source.Error();
}

// A scene made on the fly: prefix, then unit repeated count times, then suffix; never held whole.
class CGeneratedSource : public CByteSource {
public:
    // unit is repeated until m_block reaches at least 64 KiB, so every middle chunk is a whole
    // number of units. unit must not be empty, or the loop never ends.
    CGeneratedSource(std::string prefix, std::string unit, std::uint64_t count, std::string suffix)
        : m_prefix(std::move(prefix)), m_suffix(std::move(suffix)), m_count(count)
    {
        while (m_block.size() < 65536)
            m_block += unit;
        m_unit = unit.size();
    }
    // Next gives the prefix once, then blocks of at most m_block.size() / m_unit units until
    // m_count is used up, then the suffix once, then false. A 10-byte unit makes a 65540-byte
    // block of 6554 units, so a count of 10000 comes as 6554 then 3446.
    bool Next(std::string_view& chunk) override
    {
        if (m_stage == 0) {
            m_stage = 1;
            chunk = m_prefix;
            return true;
        }
        if (m_stage == 1 && m_count > 0) {
            std::uint64_t units = std::min<std::uint64_t>(m_count, m_block.size() / m_unit);
            m_count -= units;
            // The chunk views m_block, so it stays valid while the source lives.
            chunk = std::string_view(m_block).substr(0, units * m_unit);
            ++m_chunks;
            return true;
        }
        if (m_stage == 1) {
            m_stage = 2;
            chunk = m_suffix;
            return true;
        }
        return false;
    }
    const std::string& Error() const override { return m_error; }
    bool IsGzip() const override { return false; }
    // Only the middle chunks are counted, not the prefix or the suffix.
    std::uint64_t Chunks() const { return m_chunks; }

private:
    std::string m_prefix, m_suffix, m_block, m_error;
    std::size_t m_unit = 1;
    std::uint64_t m_count;
    int m_stage = 0;
    std::uint64_t m_chunks = 0;
};
