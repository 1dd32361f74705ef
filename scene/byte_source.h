// CByteSource: the bytes of a scene file as the scanners read them, in chunks, gunzipped when the
// file starts with the gzip magic. Offsets elsewhere in scene/ count bytes of this stream, so an
// edit means the same place whether the file on disk is compressed or not.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CByteSource {
public:
    virtual ~CByteSource() = default;

    // The next chunk, valid until the next call; false at the end or on an error (see Error()).
    virtual bool Next(std::string_view& chunk) = 0;
    // Empty unless reading failed: the reason, ready to follow "ovix-cli: FILE: ".
    virtual const std::string& Error() const = 0;
    // True when the file on disk is gzip-compressed (a rewrite is compressed again).
    virtual bool IsGzip() const = 0;
};

// Opens path for reading; on failure returns null and sets *error (the reason only).
std::unique_ptr<CByteSource> OpenByteSource(const std::string& path, std::string* error);
