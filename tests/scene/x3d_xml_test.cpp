// The X3D XML scanner: the events of a small scene with everything a real one has, exact byte
// spans and line:column whatever the chunks, the faults of hostile input each ending in one
// message with bounded time and memory, and the edit texts read back by the scanner.
#include <gtest/gtest.h>

#include <chrono>

#include "scene/read/format.h"
#include "scene/io_test_util.h"
#include "scene/edit/rewrite.h"
#include "scene/model/scene_model.h"
#include "scene/read/x3d_xml.h"

namespace {

// Line and column of offset in text, counted here independently of the scanner.
std::string LineColumn(const std::string& text, std::uint64_t offset)
{
    // Lines and columns are 1-based and count bytes from the last '\n', so a '\r' or a byte order
    // mark takes up columns; offset 0 gives "1:1".
    std::uint64_t line = 1, start = 0;
    for (std::uint64_t i = 0; i < offset; ++i)
        if (text[i] == '\n') {
            ++line;
            start = i + 1;
        }
    return std::to_string(line) + ":" + std::to_string(offset - start + 1);
}

// Every event as one line; checks each reported span and place against the text itself.
class CRecorder : public CSceneEvents {
public:
    // Keeps a reference to the text, which must outlive the recorder.
    explicit CRecorder(const std::string& text) : m_text(text) {}
    std::string log;

    void SceneStart(std::uint64_t insertOffset, bool atLineStart) override
    {
        log += "scene-start " + Where(insertOffset) + (atLineStart ? " line-start" : "") + "\n";
    }
    void BeginNode(std::string_view type, std::string_view def, const CSourcePos& at,
                   std::uint64_t insertOffset) override
    {
        Check(at);
        log += "begin " + std::string(type) + (def.empty() ? "" : " DEF " + std::string(def)) + " at " +
               Place(at) + " insert " + Where(insertOffset) + "\n";
    }
    // Besides the place, checks that the value span holds the value exactly as written, still
    // escaped, and that the recorded quote character sits on both sides of it.
    void Field(const CFieldText& f) override
    {
        Check(f.at);
        EXPECT_EQ(m_text.substr(f.valueOffset, f.value.size()), f.value) << "value span of " << f.name;
        EXPECT_EQ(m_text[f.valueOffset - 1], f.quote);
        EXPECT_EQ(m_text[f.valueOffset + f.value.size()], f.quote);
        log += "  " + std::string(f.name) + "=" + f.quote + std::string(f.value) + f.quote + " at " + Place(f.at) + "\n";
    }
    // endOffset is the offset just past the end tag or the "/>", as the log shows it.
    void EndNode(const CSourcePos& at, std::uint64_t endOffset) override
    {
        Check(at);
        log += "end at " + Place(at) + " after " + Where(endOffset) + "\n";
    }
    void UseNode(std::string_view name, const CSourcePos& at) override
    {
        Check(at);
        log += "use " + std::string(name) + " at " + Place(at) + "\n";
    }
    void BeginProtoBody(std::string_view protoName, const CSourcePos& at) override
    {
        Check(at);
        log += "proto-body " + std::string(protoName) + " at " + Place(at) + "\n";
    }
    void EndProtoBody(const CSourcePos& at) override
    {
        Check(at);
        log += "proto-body-end at " + Place(at) + "\n";
    }

private:
    // Compares the scanner's line:column with the count made independently by LineColumn from the
    // same offset.
    void Check(const CSourcePos& at)
    {
        EXPECT_EQ(std::to_string(at.line) + ":" + std::to_string(at.column), LineColumn(m_text, at.offset))
            << "at offset " << at.offset;
    }
    static std::string Place(const CSourcePos& at)
    {
        return std::to_string(at.line) + ":" + std::to_string(at.column);
    }
    // An offset shown by the bytes around it: "...before|after...".
    std::string Where(std::uint64_t offset) const
    {
        // Up to six bytes on each side of the offset; `from` clamps at the start and substr clamps
        // at the end, and CR and LF are shown as '~' so that each event stays on one log line.
        std::uint64_t from = offset >= 6 ? offset - 6 : 0;
        std::string s = m_text.substr(from, offset - from) + "|" + m_text.substr(offset, 6);
        for (char& c : s)
            if (c == '\n' || c == '\r')
                c = '~';
        return "'" + s + "'";
    }
    const std::string& m_text;
};

struct CScanned {
    bool ok;
    std::string log;
    CScanError error;
};

// `chunk` is the size of each read from the memory source; small sizes split tags, names and
// values across reads.
CScanned Scan(const std::string& text, std::size_t chunk = 65536)
{
    CRecorder recorder(text);
    CScanned out{};
    auto source = MakeMemoryByteSource(text, chunk);
    out.ok = ScanX3dXml(*source, recorder, out.error);
    out.log = recorder.log;
    return out;
}

// Formats an error as "line:column: message", the form the expected strings use.
std::string Error(const CScanned& s)
{
    return std::to_string(s.error.at.line) + ":" + std::to_string(s.error.at.column) + ": " + s.error.message;
}

TEST(X3dXmlScanner, ReportsNodesFieldsUsesAndProtoBodiesOfARealScene)
{
    const std::string text = ReadWhole(OVIX_SCENE_DATA "/io_hall.x3d");
    const CScanned s = Scan(text);
    ASSERT_TRUE(s.ok) << Error(s);
    // Values are logged undecoded; an insert offset sits just before the '>' or "/>" of the start
    // tag; USE gives its own event inside the Transform that holds it; the Script logs no fields,
    // and proto-body events bracket the prototype's Viewpoint.
    EXPECT_EQ(s.log,
              "scene-start 'Scene>|~    <'\n"
              "begin Transform DEF Room at 9:5 insert '.5708\"|>~    '\n"
              "  translation='0 1.5 0' at 9:27\n"
              "  rotation=\"0 1 0 1.5708\" at 9:49\n"
              "begin Viewpoint DEF Door at 10:7 insert '1 0 0'|/>~   '\n"
              "  description='Tom &amp; Jerry&#39;s &quot;door&quot; &#233;' at 10:29\n"
              "  position='0 0 10' at 11:18\n"
              "  orientation='0 1 0 0' at 12:18\n"
              "end at 12:39 after '0 0'/>|~     '\n"
              "begin Shape at 13:7 insert '<Shape|><Box '\n"
              "begin Box at 13:14 insert '2 2 2'|/></Sh'\n"
              "  size='2 2 2' at 13:19\n"
              "end at 13:31 after '2 2'/>|</Shap'\n"
              "end at 13:33 after 'Shape>|~    <'\n"
              "end at 14:5 after 'sform>|~    <'\n"
              "begin Transform at 15:5 insert '5 0 0'|><Tran'\n"
              "  translation='5 0 0' at 15:16\n"
              "use Room at 15:36\n"
              "end at 15:59 after 'sform>|~    <'\n"
              "proto-body Camera at 18:7\n"
              "begin Viewpoint at 18:18 insert 'otype'|><IS><'\n"
              "  description='in the prototype' at 18:29\n"
              "end at 18:119 after 'point>|</Prot'\n"
              "proto-body-end at 18:131\n"
              "begin Camera DEF Cam1 at 20:5 insert ''Cam1'|><fiel'\n"
              "  where='1 2 3' at 20:70\n"
              "end at 20:85 after 'tance>|~    <'\n"
              "begin Script at 21:5 insert 'Script|><![CD'\n"
              "end at 21:78 after 'cript>|~    <'\n"
              "begin OrthoViewpoint at 22:5 insert '2 2 2'|></Ort'\n"
              "  fieldOfView='-2 -2 2 2' at 22:21\n"
              "end at 22:45 after 'point>|~  </S'\n");
    // Whatever the chunks, the same events at the same places.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{100}})
        EXPECT_EQ(Scan(text, chunk).log, s.log) << "chunks of " << chunk;
}

TEST(X3dXmlScanner, CrlfLinesAndByteOrderMark)
{
    std::string text = ReadWhole(OVIX_SCENE_DATA "/io_crlf.x3d");
    CScanned s = Scan(text);
    ASSERT_TRUE(s.ok) << Error(s);
    // Each '~~' is a CR LF pair; the CR is counted as a byte of its line.
    EXPECT_EQ(s.log,
              "scene-start 'Scene>|~~<Vie'\n"
              "begin Viewpoint at 3:1 insert '\"crlf\"|/>~~</'\n"
              "  position=\"1 2 3\" at 3:12\n"
              "  description=\"crlf\" at 4:3\n"
              "end at 4:21 after 'rlf\"/>|~~</Sc'\n");
    // With a byte order mark offsets count it; columns on the first line too.
    text = "\xEF\xBB\xBF" + text;
    s = Scan(text);
    ASSERT_TRUE(s.ok) << Error(s);
    EXPECT_NE(s.log.find("begin Viewpoint at 3:1"), std::string::npos) << s.log;
}


TEST(X3dXmlScanner, HostileInputEndsWithOneMessageSoon)
{
    const std::string head = "<X3D><Scene>";
    const std::string tail = "</Scene></X3D>";
    struct Case {
        const char* label;
        std::string text;
        std::string error;
    } cases[] = {
        {"mismatched end tag", head + "\n<Transform>\n  <Viewpoint/>\n</Group>" + tail,
         "4:3: expected </Transform> to close the <Transform> opened at 2:1"},
        {"ends early", head + "\n<Transform>\n  <Viewpoint/>\n", "4:1: the file ends before </Transform> closes the <Transform> opened at 2:1"},
        {"NUL byte", head + "<Viewpoint description='a\0b'/>" + tail, "1:38: XML: not well-formed (invalid token)"},
        {"invalid UTF-8", head + "<Viewpoint description='\xC3\x28'/>" + tail, "1:37: XML: not well-formed (invalid token)"},
        {"attribute twice", head + "<Viewpoint position='1 2 3' position='4 5 6'/>" + tail, "1:41: XML: duplicate attribute"},
        {"billion laughs",
         "<?xml version='1.0'?>\n<!DOCTYPE X3D [\n <!ENTITY a \"aaaaaaaaaa\">\n <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n"
         "<X3D><Scene><Viewpoint description='&b;'/></Scene></X3D>",
         "3:2: XML entity declarations are not supported (<!ENTITY a): their expansion is refused rather than bounded"},
        {"external entity", "<!DOCTYPE X3D [ <!ENTITY e SYSTEM \"file:///etc/passwd\"> ]><X3D><Scene>&e;</Scene></X3D>",
         "1:17: XML entity declarations are not supported (<!ENTITY e): their expansion is refused rather than bounded"},
        {"undefined entity", head + "<Viewpoint description='&e;'/>" + tail, "1:13: XML: undefined entity"},
    };
    for (const Case& c : cases) {
        const CScanned s = Scan(c.text);
        EXPECT_FALSE(s.ok) << c.label;
        // Exactly one error per case, compared with its full line:column prefix; entity
        // declarations are refused where "<!ENTITY" begins, before any expansion.
        EXPECT_EQ(Error(s), c.error) << c.label;
    }

    // Well-formed XML with another root element is flagged as not a scene, with the shared
    // message, rather than reported as a fault.
    const CScanned html = Scan("<?xml version='1.0'?>\n<html><body/></html>");
    EXPECT_FALSE(html.ok);
    EXPECT_TRUE(html.error.notAScene);
    EXPECT_EQ(html.error.message, kNotASceneMessage);
}

TEST(X3dXmlScanner, HugeTagsAndDeepNestingAreRefusedWithoutHoldingThem)
{
    CSceneEventsIgnored ignore;
    // A 2 GiB attribute: refused once expat would hold more than the limit, after a few MiB read.
    CGeneratedSource huge("<X3D><Scene>\n<Viewpoint description='", "x", std::uint64_t{2} << 30, "'/></Scene></X3D>");
    CScanError error;
    EXPECT_FALSE(ScanX3dXml(huge, ignore, error));
    EXPECT_EQ(error.message, "an XML tag, comment or declaration longer than 4 MiB starts here");
    EXPECT_EQ(error.at.line, 2u);
    EXPECT_EQ(error.at.column, 1u);
    // Counting each chunk as 65536 bytes, fewer than 16 MiB of the 2 GiB were read before the
    // refusal.
    EXPECT_LT(huge.Chunks() * 65536, std::uint64_t{16} << 20);

    // 100,000 open elements: refused at the nesting limit.
    CGeneratedSource deep("<X3D><Scene>", "<Group>", 100000, "");
    EXPECT_FALSE(ScanX3dXml(deep, ignore, error));
    EXPECT_EQ(error.message, "elements nested deeper than 1000");

    // A comment is one token for expat, so a long one is refused too; text and CDATA are
    // streamed in pieces, so 64 MiB of script is fine.
    CGeneratedSource comment("<X3D><Scene><!--", "long comment ", 5'000'000, "--><Viewpoint/></Scene></X3D>");
    EXPECT_FALSE(ScanX3dXml(comment, ignore, error));
    EXPECT_EQ(error.message, "an XML tag, comment or declaration longer than 4 MiB starts here");
    // 2,500,000 × 27 bytes is 67.5 MB of CDATA, accepted because character data is not held as one
    // token.
    CGeneratedSource text("<X3D><Scene><Script><![CDATA[", "function f() { return 1; }\n", 2'500'000,
                          "]]></Script><Viewpoint/></Scene></X3D>");
    EXPECT_TRUE(ScanX3dXml(text, ignore, error)) << error.message;
}

// Escaping depends on the quote: only the quote in use is escaped, newline, tab and CR become
// character references so that normalization keeps them, and UTF-8 bytes pass unchanged.
TEST(X3dXmlScanner, AttributeTextsEscapeAndDecode)
{
    struct Case {
        const char* value;
        char quote;
        const char* escaped;
    } cases[] = {
        {"plain", '\'', "plain"},
        {"Tom & Jerry's <\"door\">", '\'', "Tom &amp; Jerry&apos;s &lt;\"door\"&gt;"},
        {"Tom & Jerry's <\"door\">", '"', "Tom &amp; Jerry's &lt;&quot;door&quot;&gt;"},
        {"two\nlines\tand\r", '\'', "two&#10;lines&#9;and&#13;"},
        {"caf\xC3\xA9", '"', "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlEscapeAttribute(c.value, c.quote), c.escaped) << c.value;
        // Each escaped text must decode back to the original value.
        EXPECT_EQ(XmlDecodeAttribute(c.escaped), std::optional<std::string>(c.value)) << c.value;
    }
    // Decimal and hexadecimal references decode to UTF-8: 233 and 0xE9 give two bytes each,
    // 0x1F600 gives four.
    EXPECT_EQ(XmlDecodeAttribute("&#233;&#xE9;&#x1F600;"), std::optional<std::string>("\xC3\xA9\xC3\xA9\xF0\x9F\x98\x80"));
    // Literal whitespace is normalized: CR LF together becomes one space, and the tab becomes
    // another.
    EXPECT_EQ(XmlDecodeAttribute("a\r\nb\tc"), std::optional<std::string>("a b c"));
    // Unknown named entities, empty or non-numeric references, code point 0, a surrogate, a code
    // point past 0x10FFFF and a bare '&' all give nullopt.
    for (const char* bad : {"&nbsp;", "&#;", "&#0;", "&#xD800;", "&#x110000;", "a & b", "&#12a;"})
        EXPECT_EQ(XmlDecodeAttribute(bad), std::nullopt) << bad;
}

// The edits put into a real file read back with the scanner as the intended values; every other
// byte stays.
TEST(X3dXmlScanner, EditsReadBackAsIntended)
{
    const std::string text = ReadWhole(OVIX_SCENE_DATA "/io_hall.x3d");
    const std::string raw = "Tom &amp; Jerry&#39;s &quot;door&quot; &#233;";
    const std::uint64_t descAt = text.find(raw);
    // "'0 1 0 0'" is nine bytes, so insertAt points at the "/>" that closes Door's start tag.
    const std::uint64_t insertAt = text.find("'0 1 0 0'/>") + 9;
    const std::string description = "Jerry's <new> \"door\" & more\nline";
    // The first edit replaces the raw escaped description with the new value escaped for a single
    // quote; the second adds a fieldOfView attribute just before the "/>".
    CSceneEdits edits = {XmlReplaceAttributeEdit(descAt, raw.size(), description, '\''),
                         XmlInsertAttributeEdit(insertAt, "fieldOfView", "0.5")};
    std::string out, error;
    auto source = MakeMemoryByteSource(text);
    auto sink = MakeStringSink(&out);
    ASSERT_TRUE(RewriteStream(*source, edits, *sink, &error)) << error;
    // Bytes before the first edit and after the second must be unchanged in the output.
    EXPECT_EQ(out.substr(0, descAt), text.substr(0, descAt));
    EXPECT_EQ(out.substr(out.size() - (text.size() - insertAt)), text.substr(insertAt));

    const CScanned s = Scan(out);
    ASSERT_TRUE(s.ok) << Error(s);
    const std::size_t line = s.log.find("  description='");
    ASSERT_NE(line, std::string::npos);
    // 15 is the length of "  description='"; the raw written text runs up to the "' at" that
    // follows it in the log.
    const std::string written = s.log.substr(line + 15, s.log.find("' at", line) - line - 15);
    // The newline in the description comes back because it was written as a character reference
    // rather than a literal line break.
    EXPECT_EQ(XmlDecodeAttribute(written), std::optional<std::string>(description));
    EXPECT_NE(s.log.find("  orientation='0 1 0 0' at 12:18\n  fieldOfView='0.5' at 12:40\n"), std::string::npos)
        << s.log;
}

}  // namespace

namespace {

// The XML events build the same model the classic ones do: each place of each Viewpoint, frames
// around them, the PROTO body's Viewpoint marked, where nodes are added.
TEST(X3dXmlScanner, BuildsTheSceneModel)
{
    const std::string text = ReadWhole(OVIX_SCENE_DATA "/io_hall.x3d");
    CSceneModel model;
    CSceneModelBuilder builder(model);
    CScanError error;
    auto source = MakeMemoryByteSource(text);
    ASSERT_TRUE(ScanX3dXml(*source, builder, error)) << error.message;
    // Four places: Door directly, Door again through USE, the prototype's Viewpoint and the
    // OrthoViewpoint.
    ASSERT_EQ(model.places.size(), 4u);
    // Door, then Door again through USE Room inside a Transform at x 5, the prototype's, the
    // OrthoViewpoint.
    EXPECT_EQ(model.nodes[model.places[0].node].def, "Door");
    EXPECT_EQ(model.nodes[model.places[1].node].def, "Door");
    EXPECT_TRUE(model.places[1].viaUse);
    // The chain lists frames outermost first: the Transform at x 5 around the USE, then Room with
    // its y of 1.5.
    const auto chain = model.Chain(model.places[1]);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0]->translation.x, 5.0);
    EXPECT_EQ(chain[1]->translation.y, 1.5);
    EXPECT_TRUE(model.places[2].inProto);
    EXPECT_EQ(model.nodes[model.places[3].node].type, "OrthoViewpoint");
    // The OrthoViewpoint sits directly under Scene, so it is marked top level.
    EXPECT_TRUE(model.nodes[model.places[3].node].topLevel);
    const CViewpointNode& door = model.nodes[model.places[0].node];
    EXPECT_EQ(door.position.value, "0 0 10");
    EXPECT_EQ(door.position.quote, '\'');
    EXPECT_EQ(text.substr(door.position.valueOffset, 6), "0 0 10");
    // A node's insert offset points at its "/>", where a new attribute goes.
    EXPECT_EQ(text.substr(door.insertOffset, 2), "/>");
    // sceneStartOffset points just past the "<Scene>" tag.
    EXPECT_EQ(text.substr(model.sceneStartOffset - 7, 7), "<Scene>");
}

}  // namespace
