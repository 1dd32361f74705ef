/*
 * Streams an X3D XML file through expat in bounded pieces and turns start and end tags into calls
 * on a CSceneEvents, giving each attribute the exact byte offsets of its name and raw value so
 * that edits can be spliced into the original bytes. CXmlScanner keeps a stack of open elements,
 * and each element's Kind decides what its children mean: outside the Scene, a node, a USE, a
 * PROTO part, or skipped. Every handler shares one running line count that only moves forward, so
 * each byte is scanned for line ends about once. A failure from the source, from expat or from the
 * scanner's own checks stops the parser and leaves the first cause in the CScanError. The free
 * functions after the class move attribute text between UTF-8 and the file's charset, and build
 * the edits that replace or insert an attribute.
 */
#include "scene/read/x3d_xml.h"

#include <expat.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "scene/read/format.h"
#include "text/utf8_append.h"

namespace {

// Expat gets the stream in pieces this size, so the markup it holds is checked often enough.
constexpr std::size_t kFeed = 64 * 1024;

// The four characters XML counts as white space; ReadTag uses them to split a tag into its name
// and attributes.
bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The strings of an MFString attribute ("a.x3d#P" "b.x3d"), or the whole text when unquoted.
std::vector<std::string> XmlStrings(std::string_view text)
{
    // Each double-quoted run becomes one string, and a backslash makes the next character literal.
    // Text between the quoted runs is dropped. Example: "a.x3d#P" "b.x3d" gives {a.x3d#P, b.x3d}.
    // An unclosed last quote keeps what was read up to the end.
    std::vector<std::string> out;
    std::size_t i = 0;
    while ((i = text.find('"', i)) != std::string_view::npos) {
        std::string one;
        for (++i; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\' && i + 1 < text.size())
                ++i;
            one += text[i];
        }
        out.push_back(std::move(one));
        // Steps past the closing quote so that the next find starts after it.
        ++i;
    }
    // Text with no quote at all, such as b.x3d, is one string. Empty text gives an empty vector.
    if (out.empty() && !text.empty())
        out.emplace_back(text);
    return out;
}

// line:column, used in messages that name where an unclosed element was opened.
std::string At(const CSourcePos& pos)
{
    return std::to_string(pos.line) + ":" + std::to_string(pos.column);
}

// The streaming state of one scan. Expat calls the static handlers with this object as user data,
// and each handler reads its own raw bytes back from expat's buffer to find offsets and line ends.
class CXmlScanner {
public:
    CXmlScanner(CSceneEvents& events, CScanError& error, CUtf16 utf16)
        : m_events(events), m_error(error), m_utf16(utf16)
    {
        // The declared encoding, as expat knows it; the byte spans reported are the bytes read,
        // so only encodings of one byte a character (and UTF-8) are taken. A UTF-16 file comes
        // decoded into UTF-8 already (scene/read/utf16.h), which expat is told.
        m_parser = XML_ParserCreate(utf16 != CUtf16::kNo ? "UTF-8" : nullptr);
        // The handlers cast the user data back to this scanner, so it must be set before any
        // parsing.
        XML_SetXmlDeclHandler(m_parser, &CXmlScanner::OnXmlDecl);
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &CXmlScanner::OnStart, &CXmlScanner::OnEnd);
        XML_SetCharacterDataHandler(m_parser, &CXmlScanner::OnText);
        // Every other byte reaches the default handler, so the line count sees each byte once;
        // and references to entities in text are not expanded.
        XML_SetDefaultHandler(m_parser, &CXmlScanner::OnOther);
        XML_SetEntityDeclHandler(m_parser, &CXmlScanner::OnEntityDecl);
        // Parameter entities and any external DTD subset are never read, so nothing outside the
        // stream is fetched.
        XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }
    ~CXmlScanner() { XML_ParserFree(m_parser); }

    // A false from Next with a non-empty Error() is a read failure: it is reported with readFailed
    // and no position. A false without an error is the end of input. Each chunk is cut into kFeed
    // pieces, so the markup limit in Feed is checked at least every 64 KiB even when the source
    // hands over much larger chunks. The final empty Feed with last set lets expat report a
    // document that ends unclosed.
    bool Scan(CByteSource& source)
    {
        std::string_view chunk;
        for (;;) {
            bool more = source.Next(chunk);
            if (!more && !source.Error().empty()) {
                m_error = CScanError{};
                m_error.message = source.Error();
                m_error.readFailed = true;
                return false;
            }
            if (!more)
                break;
            while (!chunk.empty()) {
                std::string_view piece = chunk.substr(0, kFeed);
                chunk.remove_prefix(piece.size());
                if (!Feed(piece, false))
                    return false;
            }
        }
        return Feed({}, true);
    }

private:
    // Start decides an element's Kind from its name and its parent's Kind. The Kind then governs
    // how the element's children are classified and what End reports.
    enum class Kind {
        kOutside,    // X3D, head, meta... and the Scene element itself
        kNode,
        kUse,        // an element standing for a USE: no node of its own
        kProtoDeclare,
        kProtoBody,
        kFieldValue, // a ProtoInstance's value: its nodes belong to the instance
        kSkipped,    // ExternProtoDeclare, ROUTE...: nothing inside is reported
        kInterface,  // a ProtoDeclare's ProtoInterface: its field elements are reported
        kIs,         // a node's IS: its connect elements are reported as the node's fields
        kExternProto,  // an ExternProtoDeclare: reported at its end, with its field elements
        kOther,      // IS, connect, and elements of no meaning here
    };
    // One entry of the open-element stack. The name and at fields are used in messages about
    // unclosed elements.
    struct COpen {
        Kind kind;
        std::string name;
        CSourcePos at;
        bool empty = false;         // <X/>: ends where it starts
        // End uses this to place the "/>" of an empty element, because expat shows no bytes for
        // that end.
        std::uint64_t tagEnd = 0;   // just after the start tag
        std::string protoName;      // kProtoDeclare
    };
    // The offsets are absolute in the decoded stream. The value is the raw text between the
    // quotes, with entities still as written.
    struct CAttr {
        std::string_view name, value;
        std::uint64_t nameOffset, valueOffset;
        char quote;
    };

    // m_fed counts every byte handed to expat, and the markup limit below compares it with the
    // line cursor.
    bool Feed(std::string_view bytes, bool last)
    {
        m_fed += bytes.size();
        if (XML_Parse(m_parser, bytes.data(), static_cast<int>(bytes.size()), last) == XML_STATUS_ERROR) {
            // A handler that failed has stopped the parser, which makes XML_Parse return an error.
            // That handler's message is kept rather than replaced by expat's.
            if (m_failed)
                return false;
            return ExpatFailed();
        }
        // m_cursor moves only as events are reported, so m_fed - m_cursor bounds the unreported
        // markup expat is holding. The extra kFeed allows for the piece just fed. Example: an
        // unclosed 5 MiB comment pushes the gap past 4 MiB + 64 KiB, and the error points at the
        // comment's start, m_cursor.
        if (m_failed)
            return false;
        // What expat holds is what it has not reported yet: one unfinished piece of markup.
        if (m_fed - m_cursor > kMaxXmlMarkup + kFeed)
            return Fail(Pos(m_cursor, nullptr, 0),
                        "an XML tag, comment or declaration longer than " +
                            std::to_string(kMaxXmlMarkup >> 20) + " MiB starts here");
        return true;
    }

    // The line and column of offset; counts the line ends between the last place seen and it,
    // from the buffer expat gives its current event (bytes buf[0..size) at absolute bufStart).
    CSourcePos Pos(std::uint64_t offset, const char* buf, std::uint64_t bufStart, std::uint64_t size = 0)
    {
        // An offset behind the cursor leaves the count unchanged, because its bytes have already
        // been counted.
        if (offset >= m_cursor) {
            // Line ends are counted from the buffer only when it covers every byte from m_cursor
            // up to offset.
            if (buf && m_cursor >= bufStart && offset <= bufStart + size) {
                const char* p = buf + (m_cursor - bufStart);
                const char* end = buf + (offset - bufStart);
                while (p < end) {
                    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
                    if (!nl)
                        break;
                    p = static_cast<const char*>(nl) + 1;
                    ++m_line;
                    // The new line starts at the byte just after the '\n'.
                    m_lineStart = bufStart + static_cast<std::uint64_t>(p - buf);
                }
            } else if (offset > m_cursor) {
                // Bytes expat did not show us (should not happen): take its own line count.
                m_line = XML_GetCurrentLineNumber(m_parser);
                // min keeps the subtraction from wrapping when expat's column is larger than the
                // offset.
                m_lineStart = offset - std::min<std::uint64_t>(offset, XML_GetCurrentColumnNumber(m_parser));
            }
            m_cursor = offset;
        }
        CSourcePos pos;
        pos.offset = offset;
        pos.line = m_line;
        // The column is 1-based in bytes. Example: a line starting at offset 100 puts offset 104
        // in column 5.
        pos.column = offset - m_lineStart + 1;
        return pos;
    }

    // The current event's own bytes; moves the line count past them.
    std::string_view Event(std::uint64_t* start)
    {
        // The input context is expat's buffer together with the current event's place in it. It
        // can be null when expat keeps no context, and then no bytes are shown.
        int ctxOffset = 0, ctxSize = 0;
        const char* ctx = XML_GetInputContext(m_parser, &ctxOffset, &ctxSize);
        *start = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(m_parser));
        const std::uint64_t count = static_cast<std::uint64_t>(XML_GetCurrentByteCount(m_parser));
        // The buffer is saved so that PosInEvent can count line ends in it later during the same
        // handler call.
        m_buf = ctx;
        m_bufStart = *start - static_cast<std::uint64_t>(ctxOffset);
        m_bufSize = static_cast<std::uint64_t>(ctxSize);
        // An event with no bytes of its own, such as the end of <X/>, returns an empty view.
        if (!ctx || count == 0)
            return {};
        return std::string_view(ctx + ctxOffset, static_cast<std::size_t>(count));
    }
    // m_buf points into expat's buffer, so this is only meaningful during the handler that last
    // called Event.
    CSourcePos PosInEvent(std::uint64_t offset) { return Pos(offset, m_buf, m_bufStart, m_bufSize); }

    // Text and every other kind of markup only move the line count past their bytes.
    static void XMLCALL OnText(void* self, const XML_Char*, int) { static_cast<CXmlScanner*>(self)->Pass(); }
    static void XMLCALL OnOther(void* self, const XML_Char*, int) { static_cast<CXmlScanner*>(self)->Pass(); }
    // encoding is null when the declaration names none. The default is then UTF-16 for a decoded
    // UTF-16 file and UTF-8 otherwise, so the calls to std::string(encoding) below are reached
    // only when encoding is set.
    static void XMLCALL OnXmlDecl(void* self, const XML_Char*, const XML_Char* encoding, int)
    {
        auto* s = static_cast<CXmlScanner*>(self);
        std::uint64_t start;
        s->Event(&start);
        const CSourcePos at = s->PosInEvent(start);
        s->Pass();
        std::string name = encoding ? encoding : s->m_utf16 != CUtf16::kNo ? "UTF-16" : "UTF-8";
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // A decoded UTF-16 file may declare UTF-16 or its own byte order, but never the other
        // order.
        if (s->m_utf16 != CUtf16::kNo) {
            const char* order = s->m_utf16 == CUtf16::kLittleEndian ? "UTF-16LE" : "UTF-16BE";
            if (name != "UTF-16" && name != order)
                s->Fail(at, "the file is written in " + std::string(order) + " but declares encoding=\"" +
                                std::string(encoding) + "\"");
        } else if (name == "ISO-8859-1")
            s->m_events.XmlCharset(CXmlCharset::kLatin1);
        else if (name == "US-ASCII")
            s->m_events.XmlCharset(CXmlCharset::kAscii);
        else if (name != "UTF-8")
            s->Fail(at, "the file declares encoding=\"" + std::string(encoding) +
                            "\", which is not read: save it as UTF-8, UTF-16, ISO-8859-1 or US-ASCII");
    }
    // Moves the line count to the end of the current event, so that later positions are counted
    // from there.
    void Pass()
    {
        std::uint64_t start;
        std::string_view bytes = Event(&start);
        if (!bytes.empty())
            PosInEvent(start + bytes.size());
    }

    // Any entity declaration fails the scan, so no entity is ever expanded.
    static void XMLCALL OnEntityDecl(void* self, const XML_Char* name, int, const XML_Char*, int,
                                     const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        auto* s = static_cast<CXmlScanner*>(self);
        std::uint64_t start;
        std::string_view bytes = s->Event(&start);
        // Expat's place is inside the declaration: name where it starts, if the buffer shows it.
        if (s->m_buf && start >= s->m_bufStart) {
            std::string_view seen(s->m_buf, static_cast<std::size_t>(start - s->m_bufStart + bytes.size()));
            std::size_t decl = seen.rfind("<!ENTITY");
            if (decl != std::string_view::npos && s->m_bufStart + decl >= s->m_cursor)
                start = s->m_bufStart + decl;
        }
        s->Fail(s->PosInEvent(start), std::string("XML entity declarations are not supported (<!ENTITY ") + name +
                                          "): their expansion is refused rather than bounded");
    }

    // The attributes expat decoded are ignored. Start reads the raw tag again to get byte offsets
    // and quotes.
    static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char**)
    {
        static_cast<CXmlScanner*>(self)->Start(name);
    }
    static void XMLCALL OnEnd(void* self, const XML_Char*) { static_cast<CXmlScanner*>(self)->End(); }

    // The attributes of a start tag as written: expat has checked its syntax already.
    bool ReadTag(std::string_view tag, std::uint64_t start, std::vector<CAttr>* attrs, std::uint64_t* afterLast,
                 bool* empty)
    {
        // i starts at 1 to skip '<'. afterLast starts just after the element name, so a tag
        // without attributes takes insertions there.
        attrs->clear();
        std::size_t i = 1;
        while (i < tag.size() && !IsXmlSpace(tag[i]) && tag[i] != '/' && tag[i] != '>')
            ++i;
        *afterLast = start + i;
        // Example: "<Shape DEF='S'>" at offset 10. The name ends at 16, DEF has nameOffset 17, S
        // has valueOffset 22, and afterLast becomes 24, just after the closing quote.
        for (;;) {
            while (i < tag.size() && IsXmlSpace(tag[i]))
                ++i;
            if (i >= tag.size() || tag[i] == '/' || tag[i] == '>')
                break;
            CAttr a;
            std::size_t nameStart = i;
            while (i < tag.size() && tag[i] != '=' && !IsXmlSpace(tag[i]))
                ++i;
            a.name = tag.substr(nameStart, i - nameStart);
            a.nameOffset = start + nameStart;
            while (i < tag.size() && (IsXmlSpace(tag[i]) || tag[i] == '='))
                ++i;
            // Running out of text or finding no closing quote means the tag cannot be read. Start
            // then reports that tag.
            if (i >= tag.size())
                return false;
            a.quote = tag[i++];
            std::size_t close = tag.find(a.quote, i);
            if (close == std::string_view::npos)
                return false;
            a.value = tag.substr(i, close - i);
            a.valueOffset = start + i;
            i = close + 1;
            *afterLast = start + i;
            attrs->push_back(a);
        }
        *empty = tag.size() >= 2 && tag[tag.size() - 2] == '/';
        return true;
    }

    // Returns the first attribute with that name, or null.
    static const CAttr* Find(const std::vector<CAttr>& attrs, std::string_view name)
    {
        for (const CAttr& a : attrs)
            if (a.name == name)
                return &a;
        return nullptr;
    }

    void Start(std::string_view name)
    {
        // Once the scan has failed, events expat still delivers are ignored.
        if (m_failed)
            return;
        std::uint64_t start;
        std::string_view tag = Event(&start);
        const CSourcePos at = PosInEvent(start);
        std::vector<CAttr> attrs;
        std::uint64_t afterLast = 0;
        bool empty = false;
        if (tag.empty() || !ReadTag(tag, start, &attrs, &afterLast, &empty)) {
            Fail(at, "cannot read the <" + std::string(name) + "> tag");
            return;
        }
        const std::uint64_t tagEnd = start + tag.size();
        if (m_open.size() >= static_cast<std::size_t>(kMaxXmlNesting)) {
            Fail(at, "elements nested deeper than " + std::to_string(kMaxXmlNesting));
            return;
        }
        // The first element must be X3D. If not, notAScene is set through Stop rather than Fail,
        // so the error is not the generic kind.
        if (m_open.empty() && !m_sawRoot) {
            m_sawRoot = true;
            if (name != "X3D") {
                m_error = CScanError{};
                m_error.at = at;
                m_error.message = kNotASceneMessage;
                m_error.notAScene = true;
                Stop();
                return;
            }
        }
        // The root's parent counts as kOutside.
        const Kind parent = m_open.empty() ? Kind::kOutside : m_open.back().kind;
        const bool inScene = m_inScene;
        COpen open{Kind::kOther, std::string(name), at, empty, tagEnd, {}};
        // Before the Scene, and after it ends, every element is kOutside. unit elements are still
        // reported, with an empty text for any missing attribute.
        if (!inScene) {
            open.kind = Kind::kOutside;
            if (name == "unit" && parent == Kind::kOutside) {
                const CAttr* category = Find(attrs, "category");
                const CAttr* unitName = Find(attrs, "name");
                const CAttr* factor = Find(attrs, "conversionFactor");
                m_events.Unit(category ? category->value : "", unitName ? unitName->value : "",
                              factor ? factor->value : "");
            }
            // Only a Scene that is a direct child of the root opens the scene. m_sceneDepth is the
            // stack size once the Scene is pushed. Example: X3D is at size 1, so the Scene makes
            // it 2. An empty <Scene/> sends no SceneStart.
            if (name == "Scene" && m_open.size() == 1) {
                m_inScene = true;
                m_sceneDepth = m_open.size() + 1;
                if (!empty)
                    m_events.SceneStart(tagEnd, false);
            }
        } else if (parent == Kind::kSkipped || parent == Kind::kUse) {
            open.kind = Kind::kSkipped;
        } else if (name == "ProtoDeclare") {
            open.kind = Kind::kProtoDeclare;
            if (const CAttr* n = Find(attrs, "name"))
                open.protoName = std::string(n->value);
        } else if (name == "ProtoBody" && parent == Kind::kProtoDeclare) {
            open.kind = Kind::kProtoBody;
            m_events.BeginProtoBody(m_open.back().protoName, at);
        } else if (name == "ProtoInterface" && parent == Kind::kProtoDeclare) {
            open.kind = Kind::kInterface;
            open.protoName = m_open.back().protoName;
        } else if (name == "field" && parent == Kind::kInterface) {
            open.kind = Kind::kSkipped;  // nodes of a default value are no instances
            const auto text = [&](std::string_view attr) {
                const CAttr* a = Find(attrs, attr);
                return a ? std::string(a->value) : std::string();
            };
            const CExternProtoText::CField declared{text("accessType"), text("type"), text("name")};
            m_events.ProtoInterfaceField(m_open.back().protoName, declared, text("value"));
        } else if (name == "IS" && parent == Kind::kNode) {
            open.kind = Kind::kIs;
        } else if (name == "connect" && parent == Kind::kIs) {
            open.kind = Kind::kSkipped;
            const CAttr* nodeField = Find(attrs, "nodeField");
            const CAttr* protoField = Find(attrs, "protoField");
            if (nodeField && protoField)
                m_events.IsField(nodeField->value, protoField->value, PosInEvent(nodeField->nameOffset));
        } else if (name == "ExternProtoDeclare") {
            // m_extern is reset here, collects the field elements, and is reported when this
            // element ends.
            open.kind = Kind::kExternProto;
            m_extern = {};
            if (const CAttr* n = Find(attrs, "name"))
                m_extern.name = n->value;
            if (const CAttr* url = Find(attrs, "url"))
                m_extern.urls = XmlStrings(XmlDecodeAttribute(url->value).value_or(std::string(url->value)));
        } else if (name == "field" && parent == Kind::kExternProto) {
            open.kind = Kind::kSkipped;
            const auto text = [&](std::string_view attr) {
                const CAttr* a = Find(attrs, attr);
                return a ? std::string(a->value) : std::string();
            };
            m_extern.fields.push_back({text("accessType"), text("type"), text("name")});
        } else if (name == "ProtoInterface" || name == "ROUTE" ||
                   name == "IMPORT" || name == "EXPORT" || name == "field" || name == "connect" ||
                   name == "IS" || parent == Kind::kProtoDeclare) {
            open.kind = Kind::kSkipped;
        } else if (name == "fieldValue") {
            // The children of a fieldValue are classified as nodes, through the last branch,
            // because kFieldValue is not a parent that skips.
            open.kind = Kind::kFieldValue;
            const CAttr* fname = Find(attrs, "name");
            const CAttr* value = Find(attrs, "value");
            // With a value attribute, the fieldValue is reported as an ordinary field under its
            // own name. Without one, a non-empty fieldValue is reported as holding nodes, and its
            // valueOffset is that of the name attribute's value.
            if (fname && value && parent == Kind::kNode) {
                Report(*value, fname->value);
            } else if (fname && parent == Kind::kNode && !empty) {
                CFieldText field;
                field.name = fname->value;
                field.valueOffset = fname->valueOffset;
                field.at = PosInEvent(fname->nameOffset);
                field.holdsNodes = true;
                m_events.Field(field);
            }
        } else {
            // Any other element is a node or a USE. A ProtoInstance takes its type from its name
            // attribute, or an empty type if that is missing.
            std::string_view type = name;
            if (name == "ProtoInstance") {
                const CAttr* n = Find(attrs, "name");
                type = n ? n->value : std::string_view();
            }
            if (const CAttr* use = Find(attrs, "USE")) {
                // For a USE, only USE and containerField are reported, and its End reports
                // nothing.
                open.kind = Kind::kUse;
                m_events.UseNode(use->value, at);
                if (const CAttr* container = Find(attrs, "containerField"))
                    m_events.ContainerField(container->value);
            } else {
                open.kind = Kind::kNode;
                const CAttr* def = Find(attrs, "DEF");
                // The order of calls is BeginNode, then each remaining attribute as a field in
                // written order, then containerField.
                m_events.BeginNode(type, def ? def->value : std::string_view(), at, afterLast);
                for (const CAttr& a : attrs)
                    if (a.name != "DEF" && a.name != "containerField" && !(name == "ProtoInstance" && a.name == "name"))
                        Report(a, a.name);
                if (const CAttr* container = Find(attrs, "containerField"))
                    m_events.ContainerField(container->value);
            }
        }
        // Pushing before moving the count ensures that the next event's counting starts after this
        // tag.
        m_open.push_back(std::move(open));
        PosInEvent(tagEnd);
    }

    void Report(const CAttr& a, std::string_view name)
    {
        // The field carries the raw value, its offset and its quote, so that an edit can replace
        // exactly those bytes.
        CFieldText field;
        field.name = name;
        field.value = a.value;
        field.valueOffset = a.valueOffset;
        field.at = PosInEvent(a.nameOffset);
        field.quote = a.quote;
        m_events.Field(field);
    }

    void End()
    {
        if (m_failed || m_open.empty())
            return;
        // The entry is popped first, so the scene check at the end sees the stack without this
        // element.
        COpen open = std::move(m_open.back());
        m_open.pop_back();
        std::uint64_t start;
        std::string_view tag = Event(&start);
        CSourcePos at;
        std::uint64_t endOffset;
        // Example: "<Box/>" at offset 40 has tagEnd 46. The end is placed at the '/' at 44 and
        // reported as ending at 46.
        if (tag.empty()) {  // <X/>: the end is the start tag's "/>"
            at = PosInEvent(open.tagEnd - 2);
            endOffset = open.tagEnd;
        } else {
            at = PosInEvent(start);
            endOffset = start + tag.size();
            PosInEvent(endOffset);
        }
        // Only the ends of nodes, ProtoBodies and ExternProtoDeclares are reported.
        if (open.kind == Kind::kNode)
            m_events.EndNode(at, endOffset);
        else if (open.kind == Kind::kProtoBody)
            m_events.EndProtoBody(at);
        else if (open.kind == Kind::kExternProto)
            m_events.ExternProto(m_extern);
        // When the Scene itself is popped, the stack drops back below m_sceneDepth and the scene
        // closes.
        if (m_inScene && m_open.size() + 1 == m_sceneDepth)
            m_inScene = false;
    }

    // XML_FALSE makes the stop final, so XML_Parse returns an error, which Feed handles through
    // m_failed.
    void Stop()
    {
        m_failed = true;
        XML_StopParser(m_parser, XML_FALSE);
    }
    // Only the first failure is recorded. The result is always false so that callers can return it
    // directly.
    bool Fail(const CSourcePos& at, std::string message)
    {
        if (!m_failed) {
            m_error = CScanError{};
            m_error.at = at;
            m_error.message = std::move(message);
            Stop();
        }
        return false;
    }

    // Common expat errors are turned into messages that name the unclosed element and where it
    // opened. Any other error keeps expat's own text.
    bool ExpatFailed()
    {
        const XML_Error code = XML_GetErrorCode(m_parser);
        std::uint64_t offset = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(m_parser));
        int ctxOffset = 0, ctxSize = 0;
        const char* ctx = XML_GetInputContext(m_parser, &ctxOffset, &ctxSize);
        // The position uses expat's context buffer when there is one, and otherwise the current
        // line count.
        CSourcePos at = ctx ? Pos(offset, ctx, offset - static_cast<std::uint64_t>(ctxOffset), static_cast<std::uint64_t>(ctxSize))
                            : Pos(offset, nullptr, 0);
        std::string message;
        if (code == XML_ERROR_TAG_MISMATCH && !m_open.empty())
            message = "expected </" + m_open.back().name + "> to close the <" + m_open.back().name +
                      "> opened at " + At(m_open.back().at);
        else if (code == XML_ERROR_NO_ELEMENTS && !m_open.empty())
            message = "the file ends before </" + m_open.back().name + "> closes the <" + m_open.back().name +
                      "> opened at " + At(m_open.back().at);
        else if (code == XML_ERROR_NO_ELEMENTS && !m_sawRoot)
            message = "no <X3D> element";
        else
            message = std::string("XML: ") + XML_ErrorString(code);
        return Fail(at, message);
    }

    // Written only when the scan fails.
    CSceneEvents& m_events;
    CScanError& m_error;
    XML_Parser m_parser;
    // The open-element stack, whose depth is limited to kMaxXmlNesting.
    std::vector<COpen> m_open;
    CExternProtoText m_extern;  // the ExternProtoDeclare being read
    bool m_sawRoot = false;
    bool m_inScene = false;
    std::size_t m_sceneDepth = 0;
    bool m_failed = false;
    CUtf16 m_utf16;
    std::uint64_t m_fed = 0;
    // The line count: every byte before m_cursor is counted, m_lineStart is where its line starts.
    std::uint64_t m_cursor = 0;
    std::uint64_t m_line = 1;
    std::uint64_t m_lineStart = 0;
    // The buffer of the current event, set by Event.
    const char* m_buf = nullptr;
    std::uint64_t m_bufStart = 0, m_bufSize = 0;
};

}  // namespace

bool ScanX3dXml(CByteSource& source, CSceneEvents& events, CScanError& error)
{
    // When the source is decoded UTF-16, the scanner tells expat the bytes are UTF-8 and checks
    // the declared encoding against the byte order.
    CXmlScanner scanner(events, error, source.Utf16());
    return scanner.Scan(source);
}

std::string XmlInCharset(std::string_view utf8, CXmlCharset charset)
{
    // UTF-8 is returned unchanged. Otherwise every non-ASCII sequence is decoded to a code point.
    if (charset == CXmlCharset::kUtf8)
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += utf8[i];
            continue;
        }
        // The lead byte gives the sequence length, and the mask keeps its payload bits. Example: é
        // is C3 A9, giving 0x03 << 6 | 0x29 = 233. That becomes byte 0xE9 in Latin-1 or "&#233;"
        // in ASCII.
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        std::uint32_t cp = lead & (0x3F >> (length - 1));
        // A sequence cut off at the end of the text stops at the last byte.
        for (int k = 1; k < length && i + 1 < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
        if (charset == CXmlCharset::kLatin1 && cp <= 0xFF)
            out += static_cast<char>(cp);
        else
            out += "&#" + std::to_string(cp) + ";";
    }
    return out;
}

std::string XmlEscapeAttribute(std::string_view value, char quote, CXmlCharset charset)
{
    std::string out;
    out.reserve(value.size());
    // The other quote character is left as it is. Example: a"b inside '"' quotes becomes a&quot;b.
    for (const char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '\'': out += quote == '\'' ? "&apos;" : "'"; break;
        case '"': out += quote == '"' ? "&quot;" : "\""; break;
        default: out += c;
        }
    }
    // Every escape produced above is ASCII, so it passes through the charset conversion unchanged.
    return XmlInCharset(out, charset);
}

std::optional<std::string> XmlDecodeAttribute(std::string_view raw, CXmlCharset charset)
{
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        // In a Latin-1 file, each byte of 0x80 or above is the code point of the same value. '&'
        // is below 0x80, so references are still decoded.
        if (charset == CXmlCharset::kLatin1 && static_cast<unsigned char>(c) >= 0x80) {
            AppendUtf8(out, static_cast<unsigned char>(c));
            continue;
        }
        if (c != '&') {
            // An attribute's white space characters read as spaces (XML's normalization); a
            // CRLF is one line end, so one space.
            if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
                continue;
            // Tab, line feed and carriage return written as references decode to themselves, so
            // they round-trip with XmlEscapeAttribute.
            out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
            continue;
        }
        std::size_t semi = raw.find(';', i);
        // The ';' must come within 12 bytes of the '&'. A reference with no ';' gives no result.
        if (semi == std::string_view::npos || semi - i > 12)
            return std::nullopt;
        std::string_view ref = raw.substr(i + 1, semi - i - 1);
        i = semi;
        if (ref == "amp") out += '&';
        else if (ref == "lt") out += '<';
        else if (ref == "gt") out += '>';
        else if (ref == "apos") out += '\'';
        else if (ref == "quot") out += '"';
        else if (ref.size() >= 2 && ref[0] == '#') {
            std::uint32_t cp = 0;
            // Only a lowercase 'x' marks hexadecimal.
            const bool hex = ref[1] == 'x';
            std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty())
                return std::nullopt;
            for (char d : digits) {
                int v = d >= '0' && d <= '9' ? d - '0'
                        : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                        : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
                if (v < 0)
                    return std::nullopt;
                cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
                // The range is checked after each digit, so a long run of digits cannot overflow
                // cp.
                if (cp > 0x10FFFF)
                    return std::nullopt;
            }
            // Zero and surrogate code points are refused.
            if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
                return std::nullopt;
            AppendUtf8(out, cp);
        } else {
            return std::nullopt;
        }
    }
    return out;
}

CSceneEdit XmlReplaceAttributeEdit(std::uint64_t valueOffset, std::size_t valueLength, std::string_view newValue,
                                   char quote, CXmlCharset charset)
{
    // valueLength is the length of the raw value between the quotes. The new value is escaped for
    // the same quote, so the surrounding quotes stay valid.
    return CSceneEdit{valueOffset, valueLength, XmlEscapeAttribute(newValue, quote, charset)};
}

CSceneEdit XmlInsertAttributeEdit(std::uint64_t insertOffset, std::string_view name, std::string_view value,
                                  char quote, CXmlCharset charset)
{
    // The name is written unescaped. Nothing is removed at insertOffset; the text " name="
    // followed by the quoted, escaped value is inserted there.
    std::string text = " ";
    text += name;
    text += '=';
    text += quote;
    text += XmlEscapeAttribute(value, quote, charset);
    text += quote;
    return CSceneEdit{insertOffset, 0, std::move(text)};
}
