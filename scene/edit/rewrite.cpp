#include "scene/edit/rewrite.h"

#include <algorithm>
#include <vector>

#include "scene/read/gzip.h"
#include "scene/read/utf16.h"

namespace {

// Edits in offset order; inserts at one offset keep the order they were given in.
bool SortedEdits(const CSceneEdits& edits, std::vector<const CSceneEdit*>* sorted, std::string* error)
{
    sorted->clear();
    for (const CSceneEdit& edit : edits)
        sorted->push_back(&edit);
    std::stable_sort(sorted->begin(), sorted->end(),
                     [](const CSceneEdit* a, const CSceneEdit* b) { return a->offset < b->offset; });
    for (std::size_t i = 1; i < sorted->size(); ++i) {
        const CSceneEdit& prev = *(*sorted)[i - 1];
        if (prev.offset + prev.length > (*sorted)[i]->offset) {
            *error = "overlapping edits at byte " + std::to_string((*sorted)[i]->offset);
            return false;
        }
    }
    return true;
}

}  // namespace

bool RewriteStream(CByteSource& source, const CSceneEdits& edits, CByteSink& sink, std::string* error)
{
    std::vector<const CSceneEdit*> sorted;
    if (!SortedEdits(edits, &sorted, error))
        return false;
    std::size_t next = 0;        // the next edit to start
    std::uint64_t skipTo = 0;    // bytes before this offset are being replaced
    std::uint64_t at = 0;        // stream offset of chunk's first byte
    std::string_view chunk;
    auto write = [&](std::string_view bytes) {
        if (sink.Write(bytes))
            return true;
        *error = sink.Error();
        return false;
    };
    for (;;) {
        bool more = source.Next(chunk);
        if (!more) {
            if (!source.Error().empty()) {
                *error = source.Error();
                return false;
            }
            chunk = {};
        }
        const std::uint64_t end = at + chunk.size();
        std::uint64_t copied = at;  // bytes of this chunk before this offset are handled
        while (next < sorted.size() && (sorted[next]->offset < end || (!more && sorted[next]->offset == end))) {
            const CSceneEdit& edit = *sorted[next];
            std::uint64_t from = std::max(copied, skipTo);
            if (edit.offset > from && !write(chunk.substr(from - at, edit.offset - from)))
                return false;
            if (!write(edit.text))
                return false;
            copied = std::max<std::uint64_t>(edit.offset, copied);
            skipTo = edit.offset + edit.length;
            ++next;
        }
        std::uint64_t from = std::max(copied, skipTo);
        if (from < end && !write(chunk.substr(from - at)))
            return false;
        at = end;
        if (!more)
            break;
    }
    if (next < sorted.size() || skipTo > at) {
        *error = "an edit lies beyond the end of the scene (" + std::to_string(at) + " bytes)";
        return false;
    }
    return true;
}

int RewriteSceneFile(const std::string& path, const CSceneEdits& edits, CByteSink& out, std::string* error,
                     const std::function<bool()>& stop)
{
    std::unique_ptr<CByteSource> source = OpenByteSource(path, error);
    if (!source)
        return 1;
    return RewriteScene(std::move(source), edits, out, error, stop);
}

int RewriteScene(std::unique_ptr<CByteSource> source, const CSceneEdits& edits, CByteSink& out, std::string* error,
                 const std::function<bool()>& stop)
{
    if (stop)
        source = MakeStoppableSource(std::move(source), stop);
    // Edits are places in the UTF-8 the scanners read: a UTF-16 file is decoded and encoded again.
    source = MakeUtf16DecodingSource(std::move(source));
    std::unique_ptr<CByteSink> gzip, utf16;
    CByteSink* sink = source->IsGzip() ? (gzip = MakeGzipSink(out)).get() : &out;
    if (source->Utf16() != CUtf16::kNo)
        sink = (utf16 = MakeUtf16EncodingSink(*sink, source->Utf16())).get();
    if (!RewriteStream(*source, edits, *sink, error))
        return !source->Error().empty() || sink->Error().empty() ? 1 : 2;
    if (!sink->Finish()) {
        *error = sink->Error();
        return 2;
    }
    if (sink != &out && !out.Error().empty()) {
        *error = out.Error();
        return 2;
    }
    return 0;
}
