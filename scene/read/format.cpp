/*
 * Recognises a scene's encoding from its leading bytes and wraps the source so that those bytes
 * are handed out again. DetectSceneEncoding works on a growing prefix: given the bytes seen so far
 * and whether input has ended, it answers kScene, kNotAScene or kNeedMore. PeekSceneEncoding reads
 * chunk after chunk into a head buffer until that answer settles. It then returns a CReplaySource
 * that gives the head first and the rest of the stream after it. UTF-16 input is decoded before
 * detection, so the header tests see UTF-8 text.
 */
#include "scene/read/format.h"

#include <cctype>
#include <vector>

#include "scene/read/utf16.h"

const char kNotASceneMessage[] =
    "not a VRML97 or X3D scene (it does not start with #VRML V2.0, #X3D or <X3D)";

namespace {

// The UTF-8 byte order mark, skipped before the header is matched.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// One answer for a prefix p of head against the literal text: a match, a mismatch, or head
// ending inside it.
CHeadAnswer Literal(std::string_view head, std::string_view text, bool atEnd)
{
    // Compares at most text.size() bytes. Against "#VRML V2.0 utf8", the head "#VR" matches but is
    // short, so the answer is kNeedMore, or kNotAScene at the end of input. The head "#VX" is
    // kNotAScene at once. A longer head is judged only on its prefix.
    std::string_view part = head.substr(0, text.size());
    if (text.substr(0, part.size()) != part)
        return CHeadAnswer::kNotAScene;
    if (part.size() < text.size())
        return atEnd ? CHeadAnswer::kNotAScene : CHeadAnswer::kNeedMore;
    return CHeadAnswer::kScene;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// After "#X3D V": major "." minor " utf8", major 3 or 4.
CHeadAnswer X3dVersion(std::string_view rest, bool atEnd)
{
    // The minor digits start at index 2 and stop before index 8, so at most six are taken. "3.3
    // utf8" stops at the space and matches " utf8". "3." with nothing after it needs more input.
    // "3.x" has no digit and is refused. Seven digits leave a digit where " utf8" should begin, so
    // the head is refused.
    const CHeadAnswer more = atEnd ? CHeadAnswer::kNotAScene : CHeadAnswer::kNeedMore;
    if (rest.empty())
        return more;
    if (rest[0] != '3' && rest[0] != '4')
        return CHeadAnswer::kNotAScene;
    if (rest.size() < 2)
        return more;
    if (rest[1] != '.')
        return CHeadAnswer::kNotAScene;
    std::size_t i = 2;
    while (i < rest.size() && i < 8 && IsDigit(rest[i]))
        ++i;
    if (i == rest.size())
        return more;
    if (i == 2)
        return CHeadAnswer::kNotAScene;
    return Literal(rest.substr(i), " utf8", atEnd);
}

}  // namespace

CHeadAnswer DetectSceneEncoding(std::string_view head, bool atEnd, CSceneEncoding* encoding)
{
    // A head that is only the start of a BOM, such as the single byte EF, cannot be judged yet.
    if (head.size() < kBom.size() && kBom.substr(0, head.size()) == head && !atEnd)
        return CHeadAnswer::kNeedMore;
    if (head.substr(0, kBom.size()) == kBom)
        head.remove_prefix(kBom.size());
    if (head.empty())
        return atEnd ? CHeadAnswer::kNotAScene : CHeadAnswer::kNeedMore;
    if (head[0] == '#') {
        CHeadAnswer vrml = Literal(head, "#VRML V2.0 utf8", atEnd);
        if (vrml != CHeadAnswer::kNotAScene) {
            // The header is a whole word: "#VRML V2.0 utf8x" is something else.
            if (vrml == CHeadAnswer::kScene && head.size() > 15 && !std::isspace(static_cast<unsigned char>(head[15])))
                return CHeadAnswer::kNotAScene;
            // Exactly the header with more input to come: the next byte could still be a
            // non-space, so the answer waits.
            if (vrml == CHeadAnswer::kScene && head.size() == 15 && !atEnd)
                return CHeadAnswer::kNeedMore;
            *encoding = CSceneEncoding::kVrml97;
            return vrml;
        }
        CHeadAnswer x3d = Literal(head, "#X3D V", atEnd);
        if (x3d != CHeadAnswer::kScene)
            return x3d;
        // The encoding is written even while the version still needs more input. PeekSceneEncoding
        // reads it only once the answer is kScene.
        CHeadAnswer version = X3dVersion(head.substr(6), atEnd);
        *encoding = CSceneEncoding::kX3dClassic;
        return version;
    }
    if (head[0] == '<') {
        // The first XML start that matches, or could still match, wins. A lone "<" gives kNeedMore
        // through "<?xml".
        for (std::string_view start : {"<?xml", "<!--", "<!DOCTYPE", "<X3D"}) {
            CHeadAnswer xml = Literal(head, start, atEnd);
            if (xml != CHeadAnswer::kNotAScene) {
                *encoding = CSceneEncoding::kX3dXml;
                return xml;
            }
        }
    }
    return CHeadAnswer::kNotAScene;
}

namespace {

// Gives the peeked head first, then the rest of the wrapped source.
class CReplaySource final : public CByteSource {
public:
    CReplaySource(std::unique_ptr<CByteSource> in, std::string head)
        : m_in(std::move(in)), m_head(std::move(head)) {}
    bool Next(std::string_view& chunk) override
    {
        // The head is given once. An empty head falls straight through to the wrapped source.
        if (!m_headGiven) {
            m_headGiven = true;
            if (!m_head.empty()) {
                chunk = m_head;
                return true;
            }
        }
        return m_in->Next(chunk);
    }
    const std::string& Error() const override { return m_in->Error(); }
    bool IsGzip() const override { return m_in->IsGzip(); }
    CUtf16 Utf16() const override { return m_in->Utf16(); }

private:
    std::unique_ptr<CByteSource> m_in;
    std::string m_head;
    bool m_headGiven = false;
};

}  // namespace

std::unique_ptr<CByteSource> PeekSceneEncoding(std::unique_ptr<CByteSource> source,
                                               CSceneEncoding* encoding, std::string* error)
{
    // Decoding comes first, so the header tests see decoded text and the UTF-16 check below can
    // ask Utf16().
    source = MakeUtf16DecodingSource(std::move(source));
    std::string head;
    for (;;) {
        std::string_view chunk;
        bool more = source->Next(chunk);
        // The end of input with an error set is a read error. The end of input without one goes on
        // to detection with atEnd true.
        if (!more && !source->Error().empty()) {
            *error = source->Error();
            return nullptr;
        }
        // The chunk is appended only when Next produced one.
        head.append(chunk.data(), more ? chunk.size() : 0);
        CHeadAnswer answer = DetectSceneEncoding(head, !more, encoding);
        if (answer == CHeadAnswer::kNotAScene) {
            *error = kNotASceneMessage;
            return nullptr;
        }
        // UTF-16 is accepted only for XML, which can declare its own encoding.
        if (answer == CHeadAnswer::kScene && source->Utf16() != CUtf16::kNo && *encoding != CSceneEncoding::kX3dXml) {
            // Only XML declares its encoding: a classic header says utf8.
            *error = "a classic VRML or X3D file in UTF-16, though its header says utf8";
            return nullptr;
        }
        // On kNeedMore the loop reads one more chunk and judges the longer head again.
        if (answer == CHeadAnswer::kScene)
            return std::make_unique<CReplaySource>(std::move(source), std::move(head));
    }
}
