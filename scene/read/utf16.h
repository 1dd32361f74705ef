// X3D XML saved in UTF-16: read as the UTF-8 text it stands for, and written back in the same
// byte order. Every valid UTF-16 text maps to one UTF-8 text and back, byte order mark
// included (U+FEFF), so offsets into the decoded stream are the places edits mean, and a file
// copied through decoder and encoder comes out byte for byte.
#pragma once

#include <memory>

#include "scene/read/byte_source.h"

// Looks at the first two bytes of inner: a byte order mark, or '<' beside a zero byte (a file
// without a mark, as XML allows). UTF-16 is decoded into UTF-8 as it is read, and Utf16() says
// its byte order; anything else passes through. An unpaired surrogate or an odd byte at the
// end is a read error that names its byte.
std::unique_ptr<CByteSource> MakeUtf16DecodingSource(std::unique_ptr<CByteSource> inner);

// Encodes the UTF-8 written to it as UTF-16 in order into out (which must outlive it);
// Finish() finishes out. Text that is not UTF-8 is a write error.
std::unique_ptr<CByteSink> MakeUtf16EncodingSink(CByteSink& out, CUtf16 order);
