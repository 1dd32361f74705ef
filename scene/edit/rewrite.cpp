#include "scene/edit/rewrite.h"

#include <algorithm>
#include <string>
#include <utility>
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

class CEditedSource final : public CByteSource {
public:
    CEditedSource(std::unique_ptr<CByteSource> inner, CSceneEdits edits)
        : m_inner(std::move(inner)), m_edits(std::move(edits))
    {
        SortedEdits(m_edits, &m_sorted, &m_error);
    }

    bool Next(std::string_view& out) override
    {
        while (m_error.empty()) {
            // An edit that starts here goes first (inserts at one offset in their order).
            if (m_next < m_sorted.size() && m_sorted[m_next]->offset == m_pos && m_pos >= m_skipTo) {
                const CSceneEdit& edit = *m_sorted[m_next++];
                m_skipTo = edit.offset + edit.length;
                if (edit.text.empty())
                    continue;
                out = edit.text;
                return true;
            }
            const std::uint64_t end = m_at + m_chunk.size();
            if (m_pos == end) {
                if (m_ended || !Pull())
                    break;
                continue;
            }
            if (m_pos < m_skipTo) {
                m_pos = std::min(m_skipTo, end);
                continue;
            }
            std::uint64_t upTo = end;
            if (m_next < m_sorted.size())
                upTo = std::min<std::uint64_t>(upTo, m_sorted[m_next]->offset);
            out = m_chunk.substr(static_cast<std::size_t>(m_pos - m_at), static_cast<std::size_t>(upTo - m_pos));
            m_pos = upTo;
            return true;
        }
        if (m_error.empty() && (m_next < m_sorted.size() || m_skipTo > m_pos))
            m_error = "an edit lies beyond the end of the scene (" + std::to_string(m_pos) + " bytes)";
        return false;
    }
    const std::string& Error() const override { return m_error; }
    bool IsGzip() const override { return m_inner->IsGzip(); }
    // The text of a UTF-16 file, decoded before the edits went in, is read as that file's.
    CUtf16 Utf16() const override { return m_inner->Utf16(); }

private:
    // The inner source's next chunk; false at its end (with m_error set on a read error).
    bool Pull()
    {
        m_at += m_chunk.size();
        m_chunk = {};
        if (m_inner->Next(m_chunk))
            return true;
        m_chunk = {};
        m_ended = true;
        m_error = m_inner->Error();
        return false;
    }

    std::unique_ptr<CByteSource> m_inner;
    CSceneEdits m_edits;
    std::vector<const CSceneEdit*> m_sorted;
    std::size_t m_next = 0;      // the next edit to give
    std::uint64_t m_skipTo = 0;  // bytes before this offset are replaced
    std::uint64_t m_at = 0;      // stream offset of m_chunk's first byte
    std::uint64_t m_pos = 0;     // the next stream byte to look at
    std::string_view m_chunk;
    bool m_ended = false;
    std::string m_error;
};

}  // namespace

std::unique_ptr<CByteSource> MakeEditedSource(std::unique_ptr<CByteSource> source, CSceneEdits edits)
{
    return std::make_unique<CEditedSource>(std::move(source), std::move(edits));
}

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
