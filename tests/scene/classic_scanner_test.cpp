// The classic scanner: the events of small scenes, the same whatever the chunk size, and the
// line:column of each error.
#include <gtest/gtest.h>

#include "scene/read/classic_scanner.h"
#include "tests/scene/classic_test_support.h"

namespace {

// Feeds text to ScanClassic through a CMemorySource, chunk bytes at a time, and returns the event
// log. On failure it appends "error line:column message" to the log.
std::string Scan(const std::string& text, std::size_t chunk,
                 CSceneEncoding encoding = CSceneEncoding::kVrml97, CScanError* errorOut = nullptr) {
    CMemorySource source(text, chunk);
    CEventLog events;
    CScanError error;
    const bool ok = ScanClassic(source, encoding, events, error);
    // The error is copied out whether or not the scan failed, so callers can read its position and
    // message directly.
    if (errorOut) *errorOut = error;
    if (!ok) events.log += "error " + std::to_string(error.at.line) + ":" + std::to_string(error.at.column) + " " + error.message + "\n";
    return events.log;
}

// The whole file at once and in chunks that split every token somewhere.
void ExpectEvents(const std::string& text, const std::string& expected,
                  CSceneEncoding encoding = CSceneEncoding::kVrml97) {
    // A chunk one byte longer than the text delivers it in one piece. That log is the reference
    // the chunked scans must match.
    const std::string whole = Scan(text, text.size() + 1, encoding);
    EXPECT_EQ(whole, expected);
    // Chunks of 1 split every token, and the odd sizes move the splits around.
    for (const std::size_t chunk : {1, 2, 3, 5, 8}) {
        EXPECT_EQ(Scan(text, chunk, encoding), whole) << "chunks of " << chunk;
    }
}

TEST(ClassicScanner, FieldsSpansAndNesting) {
    const std::string text =
        "#VRML V2.0 utf8\n"
        "# Viewpoint { position 1 1 1 } in a comment\n"
        "DEF T Transform {\n"
        "  translation 1,2 3 children [\n"
        "    DEF V Viewpoint { position 0 0 +1e1 description \"say \\\"Viewpoint {\\\" \\\\\" }\n"
        "    Shape { geometry Box { size 1 1 1 } }\n"
        "  ] }\n"
        "USE V\n";
    // A node reads "Type DEF name line:column@offset insert@offset", where insert is just past the
    // opening brace. For example, "DEF T Transform " is 16 bytes from offset 60, so the brace is
    // at 76 and insert is 77. A field gives its name's position, the offset of its value, and the
    // value text between "=" signs. A node-valued field is empty there because its nodes log their
    // own events. "end" gives the closing brace and the offset just past it. The commented
    // Viewpoint yields nothing.
    ExpectEvents(text,
                 "start 16 line\n"
                 "node Transform DEF T 3:1@60 insert@77\n"
                 "  translation 4:3@80 @92 =1,2 3=\n"
                 "  children 4:21@98 @107 ==\n"
                 "node Viewpoint DEF V 5:5@113 insert@130\n"
                 "  position 5:23@131 @140 =0 0 +1e1=\n"
                 "  description 5:41@149 @161 =\"say \\\"Viewpoint {\\\" \\\\\"=\n"
                 "end 5:78@186 ->187\n"
                 "node Shape 6:5@192 insert@199\n"
                 "  geometry 6:13@200 @209 ==\n"
                 "node Box 6:22@209 insert@214\n"
                 "  size 6:28@215 @220 =1 1 1=\n"
                 "end 6:39@226 ->227\n"
                 "end 6:41@228 ->229\n"
                 "end 7:5@234 ->235\n"
                 "use V 8:1@236\n");
}

TEST(ClassicScanner, ProtosRoutesScriptsAndLists) {
    const std::string text =
        "#VRML V2.0 utf8\n"
        "PROTO Cam [ exposedField SFVec3f pos 0 0 5 field MFNode kids [ Group {} ] eventIn SFBool go ] {\n"
        "  Viewpoint { position IS pos }\n"
        "}\n"
        "EXTERNPROTO Far [ field SFInt32 n eventOut SFTime t ] [ \"far.wrl#Far\" \"x.wrl\" ]\n"
        "Script { field SFFloat f 1.5 eventIn SFBool b url \"javascript: x;\" }\n"
        "Coordinate { point [ 1 2 3, 4 5 6 # 7 8 9\n ] }\n"
        "Switch { whichChoice -1 choice [ USE A, NULL ] }\n"
        "ROUTE A.b TO C.d\n"
        "Cam { pos 1 2 3 }\n";
    // A PROTO's interface logs only the nodes in its default values, and the body's nodes come
    // between "proto" and "proto end". The EXTERNPROTO, the Script's field and eventIn
    // declarations, NULL and the ROUTE log nothing. A comment inside a value stays in the value
    // text, line end included.
    ExpectEvents(text,
                 "start 16 line\n"
                 "proto Cam 2:1@16\n"
                 "node Group 2:64@79 insert@86\n"
                 "end 2:71@86 ->87\n"
                 "node Viewpoint 3:3@114 insert@125\n"
                 "  position 3:15@126 @135 =IS pos=\n"
                 "end 3:31@142 ->143\n"
                 "proto end 4:1@144\n"
                 "node Script 6:1@226 insert@234\n"
                 "  url 6:47@272 @276 =\"javascript: x;\"=\n"
                 "end 6:68@293 ->294\n"
                 "node Coordinate 7:1@295 insert@307\n"
                 "  point 7:14@308 @314 =[ 1 2 3, 4 5 6 # 7 8 9\n"
                 " ]=\n"
                 "end 8:4@340 ->341\n"
                 "node Switch 9:1@342 insert@350\n"
                 "  whichChoice 9:10@351 @363 =-1=\n"
                 "  choice 9:25@366 @373 ==\n"
                 "use A 9:34@375\n"
                 "end 9:48@389 ->390\n"
                 "node Cam 11:1@408 insert@413\n"
                 "  pos 11:7@414 @418 =1 2 3=\n"
                 "end 11:17@424 ->425\n");
}

TEST(ClassicScanner, X3dStatementsComeBeforeTheSceneStart) {
    const std::string text =
        "#X3D V3.3 utf8\r\n"
        "PROFILE Immersive\r\n"
        "COMPONENT Geospatial:1 META \"title\" \"Hall\"\r\n"
        "UNIT length km 1000\r\n"
        "\r\n"
        "Viewpoint {}\r\n"
        "IMPORT Inl.Cam AS Cam EXPORT Cam AS Camera\r\n";
    // The start offset is just past the UNIT line: 16 + 19 + 44 + 21 = 100, before the blank line.
    // The IMPORT and EXPORT statements after the node log nothing.
    ExpectEvents(text,
                 "start 100 line\n"
                 "node Viewpoint 6:1@102 insert@113\n"
                 "end 6:12@113 ->114\n",
                 CSceneEncoding::kX3dClassic);
    // With the statements on the last line, the node goes after them on a line of its own.
    ExpectEvents("#X3D V4.0 utf8\nPROFILE Interchange", "start 34 mid\n", CSceneEncoding::kX3dClassic);
    // A header with no line end starts at the end of the text, marked "mid" rather than "line".
    ExpectEvents("#VRML V2.0 utf8", "start 15 mid\n");
    // The three BOM bytes count in the offsets (3 + 16 = 19) but not in the columns, so Group is
    // still at 2:1.
    ExpectEvents("\xEF\xBB\xBF#VRML V2.0 utf8\nGroup{}",
                 "start 19 line\nnode Group 2:1@19 insert@25\nend 2:7@25 ->26\n");
}

TEST(ClassicScanner, ErrorsSayWhereAndWhy) {
    using namespace std::literals;
    struct CCase {
        std::string_view text;
        const char* error;
    } cases[] = {
        {"#VRML V2.0 utf8\nDEF V Viewpoint {\n position 0 0 1\n ]", "4:2 expected '}' to close the Viewpoint opened at 2:1"},
        {"#VRML V2.0 utf8\nViewpoint {\n position 0 0 1\n", "4:1 expected '}' to close the Viewpoint opened at 2:1"},
        {"#VRML V2.0 utf8\nGroup { children [ Shape {} }", "2:29 expected ']' to close the list of children opened at 2:18, got '}'"},
        {"#VRML V2.0 utf8\nShape { appearance \"x }", "2:24 the string opened at 2:20 does not end"},
        {"#VRML V2.0 utf8\nShape [", "2:7 expected '{' after Shape at 2:1, got '['"},
        {"#VRML V2.0 utf8\nGroup { } \x01", "2:11 unexpected control byte 0x01"},
        {"#VRML V2.0 utf8\nWorldInfo { info \"a\0b\" }"sv, "2:20 unexpected NUL byte in a string"},
        {"#VRML V2.0 utf8\nViewpoint { position }", "2:22 expected a value for position, got '}'"},
        {"#VRML V2.0 utf8\nROUTE a.b FROM c.d", "2:11 expected TO in the ROUTE, got 'FROM'"},
        {"#VRML V2.0 utf8\nPROTO P [ ] Group {}", "2:13 expected '{' to open the body of PROTO P, got 'Group'"},
    };
    for (const CCase& c : cases) {
        const std::string text(c.text);
        // A tiny chunk and a large one must report the same position and message.
        for (const std::size_t chunk : {std::size_t{3}, std::size_t{4096}}) {
            CScanError error;
            Scan(text, chunk, CSceneEncoding::kVrml97, &error);
            EXPECT_EQ(std::to_string(error.at.line) + ":" + std::to_string(error.at.column) + " " + error.message, c.error)
                << c.text;
        }
    }
}

TEST(ClassicScanner, DeepNestingAndLongTokensAreBounded) {
    std::string deep = "#VRML V2.0 utf8\n";
    // 100000 unclosed Groups. The depth limit stops the scan long before the end of the text.
    for (int i = 0; i < 100000; ++i) deep += "Group { children ";
    CScanError error;
    Scan(deep, 65536, CSceneEncoding::kVrml97, &error);
    EXPECT_EQ(error.message, "nodes nested deeper than 1000 levels");
    EXPECT_EQ(error.at.line, 2u);

    // A name 10 bytes past kMaxWordLength is refused.
    const std::string longName = "#VRML V2.0 utf8\n" + std::string(kMaxWordLength + 10, 'G') + " {}";
    Scan(longName, 4096, CSceneEncoding::kVrml97, &error);
    EXPECT_EQ(error.message, "a name or number longer than 65536 bytes");

    // A string too long to hold is scanned over and reported as such, and the scan goes on.
    const std::string longString = "#VRML V2.0 utf8\nViewpoint { description \"" +
                                   std::string(kMaxHeldValue + 5, 'x') + "\" position 1 2 3 }";
    const std::string log = Scan(longString, 65536);
    EXPECT_NE(log.find("  description 2:13@28 @40 (not held)\n"), std::string::npos) << log.substr(0, 300);
    EXPECT_NE(log.find("=1 2 3="), std::string::npos);
    EXPECT_EQ(log.find("error"), std::string::npos);
}

TEST(ClassicScanner, AReadErrorIsReportedAsSuch) {
    // The source's third argument makes its reads fail with that message, after some bytes have
    // been delivered.
    CMemorySource source("#VRML V2.0 utf8\nGroup {", 4, "unexpected end of the gzip stream");
    CEventLog events;
    CScanError error;
    EXPECT_FALSE(ScanClassic(source, CSceneEncoding::kVrml97, events, error));
    // A failure of the source is marked as readFailed and keeps the source's own message, unlike a
    // syntax error.
    EXPECT_TRUE(error.readFailed);
    EXPECT_EQ(error.message, "unexpected end of the gzip stream");
}

}  // namespace
