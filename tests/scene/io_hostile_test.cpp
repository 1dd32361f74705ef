// Hostile input through the whole reading path (file or stream, gunzip, encoding, scanner, model):
// each case ends with one message or a plain success, and memory stays within 16 MiB of where it
// started, whatever the size. Sizes run to gigabytes, generated on the fly and never held.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "scene/read/classic_scanner.h"
#include "scene/read/format.h"
#include "scene/read/gzip.h"
#include "scene/io_test_util.h"
#include "scene/model/scene_model.h"
#include "scene/read/x3d_xml.h"

namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// "ok", or the message with its place, as ovix-cli would print it after the file name.
std::string ScanAll(std::unique_ptr<CByteSource> file)
{
    CSceneEncoding encoding{};
    std::string error;
    auto source = PeekSceneEncoding(std::move(file), &encoding, &error);
    if (!source)
        return error;
    CSceneModel model;
    CSceneModelBuilder builder(model);
    CScanError scanError;
    bool ok = encoding == CSceneEncoding::kX3dXml ? ScanX3dXml(*source, builder, scanError)
                                                  : ScanClassic(*source, encoding, builder, scanError);
    if (ok)
        return "ok, " + std::to_string(model.places.size()) + " viewpoints";
    if (scanError.readFailed || scanError.notAScene)
        return scanError.message;
    return std::to_string(scanError.at.line) + ":" + std::to_string(scanError.at.column) + ": " + scanError.message;
}

std::uint64_t StatusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoull(line.substr(std::strlen(key)));
    return 0;
}

// How far the peak resident memory rose above the memory in use before fn ran.
template <class F>
std::uint64_t PeakGrowthKiB(F&& fn)
{
    const std::uint64_t before = StatusKiB("VmRSS:");
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";  // resets the peak to the current use
    }
    fn();
    const std::uint64_t peak = StatusKiB("VmHWM:");
    return peak > before ? peak - before : 0;
}

TEST(SceneHostileInput, HugeOrDeepOrBrokenScenesEndWithOneMessageAndFlatMemory)
{
    const std::string vrml = "#VRML V2.0 utf8\n";
    struct Case {
        const char* label;
        std::function<std::unique_ptr<CByteSource>()> source;
        std::string expected;  // the whole answer, or its start when it ends with "..."
    } cases[] = {
        {"2 GiB string in a Viewpoint",
         [&] { return std::make_unique<CGeneratedSource>(vrml + "Viewpoint { description \"", "x", 2 * kGiB, "\" position 1 2 3 }\n"); },
         "ok, 1 viewpoints"},
        {"2 GiB comment line",
         [&] { return std::make_unique<CGeneratedSource>(vrml + "#", "Viewpoint { ", 2 * kGiB / 12, "\nViewpoint { }\n"); },
         "ok, 1 viewpoints"},
        {"2 GiB number",
         [&] { return std::make_unique<CGeneratedSource>(vrml + "Viewpoint { position 1 2 ", "1", 2 * kGiB, " }\n"); },
         "2:26: a name or number longer than 65536 bytes"},
        {"nesting 100,000 deep",
         [&] { return std::make_unique<CGeneratedSource>(vrml, "Group { children [ ", 100000, ""); },
         "2:19007: nodes nested deeper than 1000 levels"},
        {"XML nesting 100,000 deep",
         [&] { return std::make_unique<CGeneratedSource>("<X3D><Scene>", "<Group>", 100000, ""); },
         "1:6999: elements nested deeper than 1000"},
        {"XML 2 GiB attribute",
         [&] { return std::make_unique<CGeneratedSource>("<X3D><Scene><Viewpoint description='", "x", 2 * kGiB, "'/></Scene></X3D>"); },
         "1:13: an XML tag, comment or declaration longer than 4 MiB starts here"},
        {"XML billion laughs",
         [&] {
             return MakeMemoryByteSource("<?xml version='1.0'?><!DOCTYPE X3D [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;'>"
                                         "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;'>]><X3D><Scene><Viewpoint description='&c;&c;'/></Scene></X3D>");
         },
         "1:37: XML entity declarations are not supported (<!ENTITY a): their expansion is refused rather than bounded"},
        {"binary", [] { return MakeMemoryByteSource(std::string("\x89PNG\r\n\x1a\n\0\0\0", 11)); }, kNotASceneMessage},
        {"empty", [] { return MakeMemoryByteSource(""); }, kNotASceneMessage},
        {"VRML 1.0", [] { return MakeMemoryByteSource("#VRML V1.0 ascii\nSeparator { }\n"); }, kNotASceneMessage},
    };
    for (const Case& c : cases) {
        std::string answer;
        const std::uint64_t growth = PeakGrowthKiB([&] { answer = ScanAll(c.source()); });
        if (c.expected.size() > 3 && c.expected.compare(c.expected.size() - 3, 3, "...") == 0)
            EXPECT_EQ(answer.substr(0, c.expected.size() - 3), c.expected.substr(0, c.expected.size() - 3)) << c.label;
        else
            EXPECT_EQ(answer, c.expected) << c.label;
        EXPECT_LT(growth, 16u * 1024) << c.label << ": peak memory grew by " << growth << " KiB";
    }
}

TEST(SceneHostileInput, NulBytesAndInvalidUtf8HaveAPlace)
{
    struct Case {
        const char* label;
        std::string text;
    } cases[] = {
        {"NUL in classic", std::string("#VRML V2.0 utf8\nViewpoint { position 0 0\0 10 }\n", 45)},
        {"NUL in XML", std::string("<X3D><Scene><Viewpoint position='0 0\0 10'/></Scene></X3D>", 57)},
        {"invalid UTF-8 in XML", "<X3D><Scene><Viewpoint description='\xFF\xFE'/></Scene></X3D>"},
    };
    for (const Case& c : cases) {
        const std::string answer = ScanAll(MakeMemoryByteSource(c.text));
        // Whatever the scanner makes of it, a failure names the line and column.
        if (answer.rfind("ok", 0) != 0) {
            EXPECT_TRUE(answer.rfind("1:", 0) == 0 || answer.rfind("2:", 0) == 0) << c.label << ": " << answer;
        }
        EXPECT_NE(answer.find(':'), std::string::npos) << c.label << ": " << answer;
    }
}

TEST(SceneHostileInput, GzipBombAndTruncatedGzipFilesAreRefused)
{
    CTempFolder tmp;
    // 4 GiB of spaces after a header in 4097 gzip members (read as one stream, as gzip -d
    // does), some 4 MiB on disk: refused at the bound, here 64 MiB, with memory flat.
    {
        const std::string member = Gzipped(std::string(1 << 20, ' '), 9);
        std::ofstream file(tmp / "bomb.wrl", std::ios::binary);
        file << Gzipped("#VRML V2.0 utf8\n");
        for (int i = 0; i < 4096; ++i)
            file << member;
    }
    std::string error, answer;
    const std::uint64_t growth = PeakGrowthKiB([&] {
        CGunzipLimits limits;
        limits.maxBytes = 64 << 20;
        auto file = OpenByteSource(tmp / "bomb.wrl", limits, &error);
        answer = file ? ScanAll(std::move(file)) : error;
    });
    EXPECT_NE(answer.find("refused as a gzip bomb"), std::string::npos) << answer;
    EXPECT_LT(growth, 16u * 1024);

    const std::string whole = Gzipped("#VRML V2.0 utf8\nViewpoint { position 1 2 3 }\n");
    WriteWhole(tmp / "cut.wrl.gz", whole.substr(0, whole.size() - 9));
    auto file = OpenByteSource(tmp / "cut.wrl.gz", &error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(ScanAll(std::move(file)), "truncated gzip data (the file ends inside the compressed stream)");
}

}  // namespace
