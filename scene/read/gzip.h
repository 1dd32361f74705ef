// Streaming gzip in both directions on zlib, for scenes stored compressed (.wrz, .x3dz, ...).
#pragma once

#include <memory>
#include <string_view>

#include "scene/read/byte_source.h"

// True when bytes start with the gzip magic (1f 8b).
bool HasGzipMagic(std::string_view bytes);

// The gunzipped bytes of compressed. Concatenated gzip members are read as one stream, as
// gzip(1) does. Fails with a message on corrupt data, on a stream that ends early, on bytes
// after the last member, and beyond the limits. IsGzip() is true.
std::unique_ptr<CByteSource> MakeGunzipSource(std::unique_ptr<CByteSource> compressed,
                                              const CGunzipLimits& limits = {});

// Compresses into out (which must outlive it) as one gzip member; Finish() ends the member and
// finishes out.
std::unique_ptr<CByteSink> MakeGzipSink(CByteSink& out);
