// CByteSource: the bytes of a scene file as the scanners read them, in chunks, gunzipped when the
// file starts with the gzip magic. Offsets elsewhere in scene/ count bytes of this stream, so an
// edit means the same place whether the file on disk is compressed or not.
// CByteSink: where a rewritten scene goes (a file, standard output, a string, a gzip stream).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The stream's bytes stand for a file in UTF-16 of this byte order (scene/read/utf16.h).
enum class CUtf16 { kNo, kLittleEndian, kBigEndian };

class CByteSource {
public:
    virtual ~CByteSource() = default;

    // The next chunk, valid until the next call; false at the end or on an error (see Error()).
    virtual bool Next(std::string_view& chunk) = 0;
    // Empty unless reading failed: the reason, ready to follow "ovix-cli: FILE: ".
    virtual const std::string& Error() const = 0;
    // True when the file on disk is gzip-compressed (a rewrite is compressed again).
    virtual bool IsGzip() const = 0;
    // Not kNo when the file is UTF-16 decoded into these UTF-8 bytes: a wrapper passes it on.
    virtual CUtf16 Utf16() const { return CUtf16::kNo; }
};

class CByteSink {
public:
    virtual ~CByteSink() = default;

    // False once writing failed (see Error()); later writes are ignored.
    virtual bool Write(std::string_view bytes) = 0;
    // Writes out what is buffered (and a compressed stream's end); false on an error.
    virtual bool Finish() = 0;
    // Empty unless writing failed: the reason, ready to follow "ovix-cli: FILE: ".
    virtual const std::string& Error() const = 0;
};

// What a gzip file may expand to before it is refused as a gzip bomb: an absolute size, not a
// ratio, since a scene that repeats itself compresses up to deflate's limit of 1032 times, and
// a ratio would refuse the very file Ovix wrote. Reading is streamed, so the bound is one of
// time: some 16 GiB take a minute.
struct CGunzipLimits {
    std::uint64_t maxBytes = std::uint64_t{16} << 30;
};

// Opens path (a regular file, or a symbolic link to one) for reading; on failure returns null
// and sets *error (the reason only). The file's content is gunzipped when it starts with the
// gzip magic, whatever its name. Reading fails when the file changes size or time meanwhile.
std::unique_ptr<CByteSource> OpenByteSource(const std::string& path, std::string* error);
std::unique_ptr<CByteSource> OpenByteSource(const std::string& path, const CGunzipLimits& limits,
                                            std::string* error);

// The same for the file open on fd, read from its start by position (pread), so that fd's own
// offset is left alone; fd stays the caller's. What was checked or locked on fd is what is read,
// whatever its name means by now.
std::unique_ptr<CByteSource> OpenByteSourceOnFd(int fd, std::string* error);
std::unique_ptr<CByteSource> OpenByteSourceOnFd(int fd, const CGunzipLimits& limits, std::string* error);

// The first size bytes of the file open on fd, read by position as above, for a caller that has
// checked the file's stamp under its lock: bytes appended meanwhile are not read and not counted
// as a change; a file that became shorter fails as one that changed.
std::unique_ptr<CByteSource> OpenByteSourceOnFdPrefix(int fd, std::uint64_t size, std::string* error);

// A scene's bytes held in memory, gunzipped when they start with the gzip magic, as a file of
// them would be read.
std::unique_ptr<CByteSource> OpenSceneBytes(std::string bytes);

// The given bytes, in chunks of at most chunkSize (tests, and text already in memory). Not
// gunzipped: wrap with MakeGunzipSource (scene/read/gzip.h) for that.
std::unique_ptr<CByteSource> MakeMemoryByteSource(std::string bytes, std::size_t chunkSize = 65536);

// inner's bytes until stop says so; then Next fails with the error "stopped".
std::unique_ptr<CByteSource> MakeStoppableSource(std::unique_ptr<CByteSource> inner, std::function<bool()> stop);

// Writes through a 256 KiB buffer to fd, which stays open and is not synced.
std::unique_ptr<CByteSink> MakeFdSink(int fd);
// Appends to *out.
std::unique_ptr<CByteSink> MakeStringSink(std::string* out);
