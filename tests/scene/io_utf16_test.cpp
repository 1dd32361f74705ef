// UTF-16 X3D: read as the UTF-8 it stands for whatever the chunks, written back in its own byte
// order so that an untouched file comes out byte for byte, and text that is not UTF-16 refused
// with the byte it breaks at.
#include <gtest/gtest.h>

#include "scene/edit/rewrite.h"
#include "scene/io_test_util.h"
#include "scene/read/format.h"
#include "scene/read/gzip.h"
#include "scene/read/utf16.h"

namespace {

// UTF-16 built from code points here, not with the code under test.
std::string Utf16(const std::u32string& text, bool big, bool bom)
{
    std::string out;
    // Each 16-bit unit goes out high byte first for big-endian and low byte first otherwise.
    auto unit = [&](std::uint32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big ? std::string{hi, lo} : std::string{lo, hi};
    };
    if (bom)
        unit(0xFEFF);
    for (char32_t c : text) {
        // A code point at or above 0x10000 becomes a surrogate pair. U+1F600 less 0x10000 is
        // 0xF600, whose top ten bits give 0xD83D and low ten bits 0xDE00.
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

// kScene and kSceneUtf8 are the same text, as code points and as UTF-8. One character takes two
// UTF-8 bytes and one takes four, so a surrogate pair occurs.
const std::u32string kScene = U"<?xml version='1.0' encoding='UTF-16'?>\r\n<X3D><Scene>\r\n"
                              U"<Viewpoint description='Caf\u00e9 \U0001F600'/>\r\n</Scene></X3D>\r\n";
const std::string kSceneUtf8 = "<?xml version='1.0' encoding='UTF-16'?>\r\n<X3D><Scene>\r\n"
                               "<Viewpoint description='Caf\xC3\xA9 \xF0\x9F\x98\x80'/>\r\n</Scene></X3D>\r\n";

// kOrders covers all four pairings of byte order with and without a mark.
struct COrder {
    const char* label;
    bool big, bom;
} const kOrders[] = {{"LE with its mark", false, true}, {"BE with its mark", true, true},
                     {"LE without a mark", false, false}, {"BE without a mark", true, false}};

TEST(SceneUtf16, DecodesEachByteOrderWhateverTheChunks)
{
    for (const COrder& o : kOrders) {
        for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{65536}}) {
            SCOPED_TRACE(std::string(o.label) + ", chunks of " + std::to_string(chunk));
            // Chunks of 1 and 3 split code units and surrogate pairs over reads. The order is
            // found even without a mark, and a mark comes out as its three UTF-8 bytes.
            auto source = MakeUtf16DecodingSource(MakeMemoryByteSource(Utf16(kScene, o.big, o.bom), chunk));
            EXPECT_EQ(source->Utf16(), o.big ? CUtf16::kBigEndian : CUtf16::kLittleEndian);
            EXPECT_EQ(Drain(*source), (o.bom ? "\xEF\xBB\xBF" : "") + kSceneUtf8);
        }
    }
    // Anything else passes through as it is, even one byte long.
    for (const std::string& text : {std::string("#VRML V2.0 utf8\n"), std::string("<"), std::string()}) {
        // Input that does not look like UTF-16, down to one byte or none, reports kNo and passes
        // through unchanged.
        auto source = MakeUtf16DecodingSource(MakeMemoryByteSource(text, 1));
        EXPECT_EQ(source->Utf16(), CUtf16::kNo);
        EXPECT_EQ(Drain(*source), text);
    }
}

TEST(SceneUtf16, ClassicFileInUtf16IsRefused)
{
    CSceneEncoding encoding = CSceneEncoding::kVrml97;
    std::string error;
    const std::string text = Utf16(U"#VRML V2.0 utf8\nViewpoint { }\n", false, true);
    EXPECT_EQ(PeekSceneEncoding(MakeMemoryByteSource(text), &encoding, &error), nullptr);
    EXPECT_EQ(error, "a classic VRML or X3D file in UTF-16, though its header says utf8");
}

TEST(SceneUtf16, TextThatIsNotUtf16IsRefusedWhereItBreaks)
{
    // The mark plus five characters make six units, so the offsets in the messages start at 12. A
    // low surrogate after "a" sits at byte 14.
    const std::string head = Utf16(U"<X3D>", false, true);  // 12 bytes
    struct Case {
        const char* label;
        std::string tail;
        std::string error;
    } const cases[] = {
        {"a high surrogate at the end", std::string("\x3D\xD8", 2),
         "byte 12: an unpaired UTF-16 surrogate (U+D83D); the file is not UTF-16 text"},
        {"a high surrogate before a letter", std::string("\x3D\xD8" "a\0", 4),
         "byte 12: an unpaired UTF-16 surrogate (U+D83D); the file is not UTF-16 text"},
        {"a low surrogate alone", std::string("a\0\x00\xDE", 4),
         "byte 14: an unpaired UTF-16 surrogate (U+DE00); the file is not UTF-16 text"},
        {"an odd byte at the end", "a", "byte 12: the UTF-16 text ends in half a character"},
    };
    for (const Case& c : cases) {
        // Chunks of 5 put chunk ends in the middle of code units.
        auto source = MakeUtf16DecodingSource(MakeMemoryByteSource(head + c.tail, 5));
        EXPECT_EQ(DrainError(*source), c.error) << c.label;
    }
}

TEST(SceneUtf16, FileIsWrittenBackInItsOwnOrderByteForByte)
{
    CTempFolder tmp;
    // at and length are in UTF-8 bytes: "Caf" plus a two-byte character, a space and a four-byte
    // one make 10 bytes. The same span is 6 code points, the count the replace on expected uses.
    const std::uint64_t at = kSceneUtf8.find("Caf");
    const std::size_t length = kSceneUtf8.find('\'', at) - at;
    for (const COrder& o : kOrders) {
        for (const bool gzip : {false, true}) {
            SCOPED_TRACE(std::string(o.label) + (gzip ? ", gzip" : ""));
            const std::string file = Utf16(kScene, o.big, o.bom);
            WriteWhole(tmp / "s.x3d", gzip ? Gzipped(file) : file);
            // Edit offsets count the decoded UTF-8 stream, so they move by the mark's three bytes
            // when the file has one.
            const std::uint64_t shift = o.bom ? 3 : 0;  // the mark, as UTF-8
            std::string same, edited, error;
            auto sameSink = MakeStringSink(&same);
            ASSERT_EQ(RewriteSceneFile(tmp / "s.x3d", {}, *sameSink, &error), 0) << error;
            // An untouched file must come back identical, compared after gunzip when it was gzip.
            EXPECT_TRUE((gzip ? Gunzipped(same) : same) == file);
            auto editedSink = MakeStringSink(&edited);
            ASSERT_EQ(RewriteSceneFile(tmp / "s.x3d", {{at + shift, length, "\xF0\x9D\x84\x9E Hall"}}, *editedSink,
                                       &error),
                      0)
                << error;
            std::u32string expected = kScene;
            expected.replace(expected.find(U"Caf"), 6, U"\U0001D11E Hall");
            EXPECT_TRUE((gzip ? Gunzipped(edited) : edited) == Utf16(expected, o.big, o.bom));
        }
    }
}

TEST(SceneUtf16, TextThatIsNotUtf8CannotBeWrittenInUtf16)
{
    // Each input breaks UTF-8 in its own way. The fault may show on a Write or only at Finish, as
    // for a lead byte with nothing after it, so Finish is the call checked.
    for (const std::string& bad : {std::string("\xC3"), std::string("\xED\xA0\x80"), std::string("\xC0\xAF"),
                                  std::string("\xFF")}) {
        std::string out;
        auto inner = MakeStringSink(&out);
        auto sink = MakeUtf16EncodingSink(*inner, CUtf16::kLittleEndian);
        sink->Write("ok");
        sink->Write(bad);
        EXPECT_FALSE(sink->Finish());
        EXPECT_EQ(sink->Error(), "the text to write in UTF-16 is not UTF-8");
    }
    // A character cut between two writes is still one character.
    std::string out;
    auto inner = MakeStringSink(&out);
    auto sink = MakeUtf16EncodingSink(*inner, CUtf16::kBigEndian);
    // The sink holds the first two bytes across writes and emits the pair only once the character
    // is whole. Big-endian gives the same 0xD83D 0xDE00 as Utf16 does.
    EXPECT_TRUE(sink->Write("\xF0\x9F"));
    EXPECT_TRUE(sink->Write("\x98\x80"));
    EXPECT_TRUE(sink->Finish());
    EXPECT_EQ(out, std::string("\xD8\x3D\xDE\x00", 4));
}

}  // namespace
