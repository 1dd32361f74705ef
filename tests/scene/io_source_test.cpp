// Reading scene files: plain and gzip (by content, whatever the name), the faults of a gzip
// stream, the gzip-bomb guard, a file changing while it is read, and telling the encoding.
#include <gtest/gtest.h>

#include "scene/read/format.h"
#include "scene/read/gzip.h"
#include "scene/io_test_util.h"

namespace {

// Bytes that do not repeat within a chunk, so a misplaced chunk cannot go unnoticed.
std::string Varied(std::size_t size)
{
    std::string s(size, '\0');
    // Each byte is the top eight bits of a 32-bit state after a multiply-and-add step. Unsigned
    // arithmetic wraps, and the fixed seed makes every run give the same bytes.
    std::uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

TEST(SceneSource, ReadsPlainAndGzipFilesByContentWhateverTheName)
{
    CTempFolder tmp;
    // 700 KiB plus 3 bytes makes the last chunk of any power-of-two size a partial one.
    const std::string text = Varied(700 * 1024 + 3);
    WriteWhole(tmp / "plain.wrz", text);              // a gzip name on plain bytes
    WriteWhole(tmp / "packed.wrl", Gzipped(text));    // plain name on gzip bytes
    // Concatenated members are one stream, as for gzip -d.
    WriteWhole(tmp / "two.gz", Gzipped(text.substr(0, 1000)) + Gzipped(text.substr(1000)));
    // gzip is the IsGzip result each file must give, which follows its bytes and not its suffix.
    // "two.gz" holds two members that must read back as one text.
    struct Case {
        const char* name;
        bool gzip;
    } cases[] = {{"plain.wrz", false}, {"packed.wrl", true}, {"two.gz", true}};
    for (const Case& c : cases) {
        std::string error;
        auto source = OpenByteSource(tmp / c.name, &error);
        ASSERT_TRUE(source) << c.name << ": " << error;
        EXPECT_EQ(source->IsGzip(), c.gzip) << c.name;
        // EXPECT_TRUE over == keeps a mismatch from printing two 700 KiB strings.
        EXPECT_TRUE(Drain(*source) == text) << c.name;
    }
}

TEST(SceneSource, EmptyFileIsEmptyAndOpenFaultsAreNamed)
{
    CTempFolder tmp;
    WriteWhole(tmp / "empty.wrl", "");
    std::string error;
    auto empty = OpenByteSource(tmp / "empty.wrl", &error);
    ASSERT_TRUE(empty) << error;
    EXPECT_EQ(Drain(*empty), "");

    EXPECT_FALSE(OpenByteSource(tmp / "missing.wrl", &error));
    EXPECT_EQ(error, "No such file or directory");
    // A directory and a FIFO are refused with their own messages, while a missing file gets the
    // errno text.
    EXPECT_FALSE(OpenByteSource(tmp.Path(), &error));
    EXPECT_EQ(error, "is a directory");
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    EXPECT_FALSE(OpenByteSource(tmp / "fifo", &error));  // and does not block waiting for a writer
    EXPECT_EQ(error, "not a regular file");
}

TEST(SceneSource, BrokenGzipEndsWithItsReason)
{
    const std::string text = Varied(300 * 1024);
    const std::string gz = Gzipped(text);
    std::string flipped = gz;
    flipped[gz.size() - 6] ^= 0x55;  // inside the CRC: the data inflates, the check fails
    std::string badData = gz;
    // Offset 20 lies past the 10-byte header that "header only" keeps, inside the compressed data.
    // zlib's reason for such damage is not fixed, so that case has a null error and only the
    // prefix is checked.
    badData[20] ^= 0x7f;
    struct Case {
        const char* label;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"header only", gz.substr(0, 10), "truncated gzip data (the file ends inside the compressed stream)"},
        {"cut in the data", gz.substr(0, gz.size() / 2), "truncated gzip data (the file ends inside the compressed stream)"},
        {"cut in the trailer", gz.substr(0, gz.size() - 3), "truncated gzip data (the file ends inside the compressed stream)"},
        {"wrong check", flipped, "corrupt gzip data (incorrect data check)"},
        {"bad data", badData, nullptr},
        {"trailing bytes", gz + "garbage", "unexpected bytes after the end of the gzip data"},
        {"trailing zeros", gz + std::string(512, '\0'), "unexpected bytes after the end of the gzip data"},
    };
    for (const Case& c : cases) {
        // Every case opens without error, because these faults only show while reading. A fresh
        // folder per case keeps the files apart.
        CTempFolder tmp;
        WriteWhole(tmp / "s.wrz", c.bytes);
        std::string error;
        auto source = OpenByteSource(tmp / "s.wrz", &error);
        ASSERT_TRUE(source) << c.label << ": " << error;
        std::string got = DrainError(*source);
        if (c.error)
            EXPECT_EQ(got, c.error) << c.label;
        else
            EXPECT_EQ(got.rfind("corrupt gzip data (", 0), 0u) << c.label << ": " << got;
    }
}

TEST(SceneSource, GzipBombIsRefusedAndWhatOvixWroteIsNot)
{
    // 256 MiB of spaces, gzipped as Ovix writes a scene back: some 1000 times smaller.
    std::string packed;
    {
        // The sink is finished and both sinks are gone by the end of the block, so packed holds a
        // complete gzip stream of 256 pieces of 1 MiB.
        auto out = MakeStringSink(&packed);
        auto sink = MakeGzipSink(*out);
        const std::string spaces(1 << 20, ' ');
        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE(sink->Write(spaces));
        ASSERT_TRUE(sink->Finish());
    }
    // Under 1 MiB for 256 MiB of input is an expansion of more than 256 to 1. The default limits
    // must still accept it, as the second half shows.
    ASSERT_LT(packed.size(), std::size_t{1} << 20);
    // Beyond the absolute bound it is refused, early...
    CGunzipLimits limits;
    // 3 << 20 is 3 MiB, and the refusal states the bound in MiB.
    limits.maxBytes = 3 << 20;
    auto source = MakeGunzipSource(MakeMemoryByteSource(packed), limits);
    EXPECT_EQ(DrainError(*source), "gzip data expands beyond 3 MiB; refused as a gzip bomb");
    // ...and within the default one it is read whole, however well it compressed.
    source = MakeGunzipSource(MakeMemoryByteSource(packed));
    // Sizes are summed rather than appended, so the 256 MiB are never held. The count must come to
    // exactly 256 << 20.
    std::uint64_t seen = 0;
    std::string_view chunk;
    while (source->Next(chunk))
        seen += chunk.size();
    EXPECT_EQ(source->Error(), "");
    EXPECT_EQ(seen, std::uint64_t{256} << 20);
}

TEST(SceneSource, FileChangingWhileReadIsAnError)
{
    CTempFolder tmp;
    // A single chunk is taken before four bytes are appended. The change must then be found while
    // reading the rest, for plain and gzip data alike.
    const std::string text = Varied(2 << 20);
    for (bool gzip : {false, true}) {
        WriteWhole(tmp / "s.wrl", gzip ? Gzipped(text) : text);
        std::string error;
        auto source = OpenByteSource(tmp / "s.wrl", &error);
        ASSERT_TRUE(source) << error;
        std::string_view chunk;
        ASSERT_TRUE(source->Next(chunk));
        {
            // The stream closes at the end of the block, so the appended bytes are in the file
            // before reading resumes.
            std::ofstream append(tmp / "s.wrl", std::ios::binary | std::ios::app);
            append << "more";
        }
        EXPECT_EQ(DrainError(*source), "the file changed while it was read") << "gzip " << gzip;
    }
}

// What goes to standard output is read again as far as the stamp's size: bytes another program
// appends are not read, a file cut shorter is a change.
TEST(SceneSource, PrefixOfAFileIgnoresAnAppendAndRefusesACut)
{
    CTempFolder tmp;
    const std::string text = Varied(1 << 20);
    for (bool gzip : {false, true}) {
        const std::string bytes = gzip ? Gzipped(text) : text;
        WriteWhole(tmp / "s.wrl", bytes);
        // The descriptor is opened before the append, and the prefix length passed is the size
        // from before it. The four new bytes must therefore never appear in read.
        const int fd = ::open((tmp / "s.wrl").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        {
            std::ofstream append(tmp / "s.wrl", std::ios::binary | std::ios::app);
            append << "more";
        }
        std::string error, read;
        auto source = OpenByteSourceOnFdPrefix(fd, bytes.size(), &error);
        ASSERT_TRUE(source) << error;
        std::string_view chunk;
        while (source->Next(chunk))
            read += chunk;
        EXPECT_EQ(source->Error(), "") << "gzip " << gzip;
        EXPECT_TRUE(read == text) << "gzip " << gzip;

        // Cutting the file to half its length leaves the prefix unreachable, and plain reading
        // reports a change. For gzip any error is enough, since the cut may first show as
        // truncated data.
        ASSERT_EQ(::truncate((tmp / "s.wrl").c_str(), static_cast<off_t>(bytes.size() / 2)), 0);
        source = OpenByteSourceOnFdPrefix(fd, bytes.size(), &error);
        ASSERT_TRUE(source) << error;
        const std::string cut = DrainError(*source);
        if (gzip)
            EXPECT_NE(cut, "");
        else
            EXPECT_EQ(cut, "the file changed while it was read");
        ::close(fd);
    }
}

TEST(SceneFormat, FirstBytesTellTheEncoding)
{
    using E = CSceneEncoding;
    // scene is whether PeekSceneEncoding accepts the head, and encoding is checked only for
    // accepted rows. Accepted heads are a VRML V2.0 or X3D V3.x/V4.0 utf8 header at byte 0, or XML
    // by declaration, doctype, comment or <X3D, each optionally after a UTF-8 mark. Refused heads
    // include other versions or encodings, "utf8x", a leading space, bare nodes, and an empty
    // input or a mark alone.
    struct Case {
        const char* head;
        bool scene;
        E encoding;
    } cases[] = {
        {"#VRML V2.0 utf8\nShape {}", true, E::kVrml97},
        {"#VRML V2.0 utf8", true, E::kVrml97},
        {"#VRML V2.0 utf8 made by hand\r\n", true, E::kVrml97},
        {"\xEF\xBB\xBF#VRML V2.0 utf8\n", true, E::kVrml97},
        {"#X3D V3.0 utf8\n", true, E::kX3dClassic},
        {"#X3D V3.3 utf8\nPROFILE Interchange\n", true, E::kX3dClassic},
        {"#X3D V4.0 utf8\n", true, E::kX3dClassic},
        {"<?xml version='1.0' encoding='UTF-8'?>\n<X3D>", true, E::kX3dXml},
        {"\xEF\xBB\xBF<X3D profile='Immersive'>", true, E::kX3dXml},
        {"<!DOCTYPE X3D PUBLIC", true, E::kX3dXml},
        {"<!-- made by hand -->\n<X3D>", true, E::kX3dXml},
        {"#VRML V1.0 ascii\n", false, E::kVrml97},
        {"#VRML V2.0 utf16\n", false, E::kVrml97},
        {"#VRML V2.0 utf8x\n", false, E::kVrml97},
        {"#X3D V2.0 utf8\n", false, E::kVrml97},
        {"#X3D V3. utf8\n", false, E::kVrml97},
        {"#X3D V3.3 ascii\n", false, E::kVrml97},
        {"#Inventor V2.1 ascii\n", false, E::kVrml97},
        {" #VRML V2.0 utf8\n", false, E::kVrml97},
        {"Shape { }", false, E::kVrml97},
        {"<html>", false, E::kVrml97},
        {"", false, E::kVrml97},
        {"\xEF\xBB\xBF", false, E::kVrml97},
        {"\x7f" "ELF\x02\x01\x01", false, E::kVrml97},
        {"v 0 0 0\nf 1 2 3\n", false, E::kVrml97},
    };
    for (const Case& c : cases) {
        // Whole, and a byte at a time: the answer cannot depend on where chunks end.
        for (std::size_t chunk : {std::size_t{65536}, std::size_t{1}}) {
            const std::string head = c.head;
            CSceneEncoding encoding = E::kVrml97;
            std::string error;
            // On success the returned source gives every byte again, the peeked head included,
            // which Drain checks.
            auto source = PeekSceneEncoding(MakeMemoryByteSource(head, chunk), &encoding, &error);
            EXPECT_EQ(source != nullptr, c.scene) << "'" << c.head << "' in chunks of " << chunk;
            if (!source) {
                // Every refusal here carries the one kNotASceneMessage text.
                EXPECT_EQ(error, kNotASceneMessage) << c.head;
                continue;
            }
            EXPECT_EQ(encoding, c.encoding) << c.head;
            EXPECT_EQ(Drain(*source), head) << "every byte given again: " << c.head;
        }
    }
}

TEST(SceneFormat, ReadFaultWinsOverTheRefusal)
{
    auto gz = Gzipped("#VRML V2.0 utf8\nShape {}\n");
    CSceneEncoding encoding{};
    std::string error;
    // Twelve bytes of gzip fail while peeking. The read fault must be reported in place of the
    // not-a-scene message.
    auto source = PeekSceneEncoding(MakeGunzipSource(MakeMemoryByteSource(gz.substr(0, 12))), &encoding, &error);
    EXPECT_FALSE(source);
    EXPECT_EQ(error, "truncated gzip data (the file ends inside the compressed stream)");
}

}  // namespace
