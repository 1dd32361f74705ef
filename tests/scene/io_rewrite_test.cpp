// The streaming rewriter: edits land in their places whatever the chunk boundaries, nothing else
// changes, a gzip scene is written back compressed, and faults are reported, not hidden.
#include <gtest/gtest.h>

#include <fcntl.h>

#include "scene/read/gzip.h"
#include "scene/io_test_util.h"
#include "scene/edit/rewrite.h"

namespace {

const std::string kText = "#VRML V2.0 utf8\r\nViewpoint { position 0 0 10 }\r\n# end\r\n";

// Feeds the text to RewriteStream in pieces of chunk bytes and collects what it writes. A failure
// returns the marker "FAILED" so each test compares one value, and the reason is left in *error.
std::string Rewritten(const std::string& text, const CSceneEdits& edits, std::size_t chunk, std::string* error)
{
    std::string out;
    auto source = MakeMemoryByteSource(text, chunk);
    auto sink = MakeStringSink(&out);
    if (!RewriteStream(*source, edits, *sink, error))
        return "FAILED";
    return out;
}

// The same stream read from the edited source, which the read back of standard output takes.
std::string Edited(const std::string& text, const CSceneEdits& edits, std::size_t chunk, std::string* error)
{
    // MakeEditedSource applies the edits as bytes are pulled, not as they are pushed to a sink.
    // Every case must give the same bytes here as through Rewritten.
    auto source = MakeEditedSource(MakeMemoryByteSource(text, chunk), edits);
    std::string out;
    std::string_view piece;
    while (source->Next(piece))
        out += piece;
    *error = source->Error();
    // *error is overwritten on every call, so the message a failed check prints belongs to this
    // read alone.
    return error->empty() ? out : "FAILED";
}

TEST(SceneRewrite, EditsLandInTheirPlacesWhateverTheChunks)
{
    // pos is the offset of the six-character value "0 0 10", and brace the offset just after '{'.
    // An edit is (offset in the original, bytes to replace, new text), so {pos, 6, "1 2 3"} swaps
    // the value and a length of 0 inserts.
    const std::uint64_t pos = kText.find("0 0 10");
    const std::uint64_t brace = kText.find('{') + 1;
    // In these cases, inserts at one offset keep the order given, and an insert at kText.size()
    // appends. Edits over bytes 0..1 and 1..2 touch without overlapping, so both apply.
    struct Case {
        const char* label;
        CSceneEdits edits;
        std::string expected;
    } cases[] = {
        {"no edit", {}, kText},
        {"replace", {{pos, 6, "1 2 3"}},
         "#VRML V2.0 utf8\r\nViewpoint { position 1 2 3 }\r\n# end\r\n"},
        {"insert and replace, given out of order",
         {{pos, 6, "1 2 3"}, {brace, 0, " orientation 0 1 0 1"}},
         "#VRML V2.0 utf8\r\nViewpoint { orientation 0 1 0 1 position 1 2 3 }\r\n# end\r\n"},
        {"inserts at one place keep their order", {{0, 0, "a"}, {0, 0, "b"}}, "ab" + kText},
        {"at the very end", {{kText.size(), 0, "Shape {}\r\n"}}, kText + "Shape {}\r\n"},
        {"delete everything", {{0, kText.size(), ""}}, ""},
        {"adjacent", {{0, 1, "X"}, {1, 1, "Y"}}, "XY" + kText.substr(2)},
    };
    for (const Case& c : cases) {
        // Chunks of 1, 2 and 7 put boundaries inside the edited spans and inside CRLF pairs, while
        // 65536 serves the text whole. An edit split over chunks must land exactly as an unsplit
        // one.
        for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{65536}}) {
            std::string error;
            EXPECT_EQ(Rewritten(kText, c.edits, chunk, &error), c.expected)
                << c.label << " in chunks of " << chunk << ": " << error;
            EXPECT_EQ(Edited(kText, c.edits, chunk, &error), c.expected)
                << c.label << " read edited in chunks of " << chunk << ": " << error;
        }
    }
}

TEST(SceneRewrite, EditsThatDoNotFitAreRefused)
{
    // The past-end message names the scene size, so it is built from kText.size().
    const std::string kPastEnd = "an edit lies beyond the end of the scene (" + std::to_string(kText.size()) + " bytes)";
    // {5, 4} covers bytes 5 to 8, so {8, 1} starts inside it and the error names byte 8. {size -
    // 2, 5} starts inside the text but ends three bytes past it, which gets the same message as an
    // edit starting past the end.
    struct Case {
        const char* label;
        CSceneEdits edits;
        std::string error;
    } cases[] = {
        {"overlap", {{5, 4, "x"}, {8, 1, "y"}}, "overlapping edits at byte 8"},
        {"past the end", {{kText.size() + 1, 0, "x"}}, kPastEnd},
        {"replacing past the end", {{kText.size() - 2, 5, "x"}}, kPastEnd},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Rewritten(kText, c.edits, 4, &error), "FAILED") << c.label;
        EXPECT_EQ(error, c.error) << c.label;
        EXPECT_EQ(Edited(kText, c.edits, 4, &error), "FAILED") << c.label;
        EXPECT_EQ(error, c.error) << c.label << " read edited";
    }
}

TEST(SceneRewrite, GzipSceneIsWrittenBackCompressed)
{
    CTempFolder tmp;
    // Larger than a few chunks of both the reader and the compressor.
    std::string big = "#VRML V2.0 utf8\n";
    // 3u << 20 is 3 MiB, built from whole lines. at is the offset of the final newline, so the
    // insert lands just before it and the expected text is big.substr(0, at) plus the insert plus
    // "\n".
    while (big.size() < (3u << 20))
        big += "Transform { translation 1 2 3 children [ Shape { geometry Sphere { radius 0.5 } } ] }\n";
    const std::uint64_t at = big.size() - 1;
    WriteWhole(tmp / "plain.wrl", big);
    WriteWhole(tmp / "packed.wrl", Gzipped(big));
    for (const char* name : {"plain.wrl", "packed.wrl"}) {
        std::string out, error;
        auto sink = MakeStringSink(&out);
        // Status 0 is success. The output is gzip exactly when the input was, which HasGzipMagic
        // checks on the written bytes.
        ASSERT_EQ(RewriteSceneFile(tmp / name, {{at, 0, "Viewpoint {}"}}, *sink, &error), 0) << error;
        const bool gzip = std::string(name) == "packed.wrl";
        EXPECT_EQ(HasGzipMagic(out), gzip) << name;
        // The check compares after gunzipping, so the compressor's exact bytes may vary while the
        // content must match. EXPECT_TRUE keeps a mismatch from printing 3 MiB strings.
        EXPECT_TRUE((gzip ? Gunzipped(out) : out) == big.substr(0, at) + "Viewpoint {}\n") << name;
    }
}

TEST(SceneRewrite, FaultsOfInputAndOutputHaveTheirStatus)
{
    CTempFolder tmp;
    WriteWhole(tmp / "s.wrl", kText);
    WriteWhole(tmp / "cut.wrz", Gzipped(kText).substr(0, 20));
    std::string error, out;
    auto memory = MakeStringSink(&out);
    // Status 1 covers faults of the input: a missing file, gzip data cut to 20 bytes, and an edit
    // at 999, which is past the end of kText.
    EXPECT_EQ(RewriteSceneFile(tmp / "missing.wrl", {}, *memory, &error), 1);
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(RewriteSceneFile(tmp / "cut.wrz", {}, *memory, &error), 1);
    EXPECT_EQ(error, "truncated gzip data (the file ends inside the compressed stream)");
    EXPECT_EQ(RewriteSceneFile(tmp / "s.wrl", {{999, 0, "x"}}, *memory, &error), 1);

    // A full disk: /dev/full fails every write with ENOSPC.
    for (const char* name : {"s.wrl", "cut.wrz"}) {
        int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        auto full = MakeFdSink(fd);
        int status = RewriteSceneFile(tmp / name, {}, *full, &error);
        ::close(fd);
        // For the plain file the first fault is the write, giving status 2 with the errno text
        // after "cannot write: ". For the cut gzip, the read may fail before or after the first
        // write, so only a nonzero status is required.
        if (std::string(name) == "s.wrl") {
            EXPECT_EQ(status, 2);
            EXPECT_EQ(error, "cannot write: No space left on device");
        } else {
            EXPECT_NE(status, 0);  // input or output fault first, but never success
        }
    }
}

}  // namespace
