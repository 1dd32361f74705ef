#include "camera/batch_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Seen {
    long long number;
    long long tokens;
    std::vector<double> values;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> Read(const std::string& input, std::size_t chunk = std::string::npos) {
    std::vector<Seen> seen;
    CBatchReader reader([&](const CBatchLine& line) {
        const int kept = line.tokens < 9 ? static_cast<int>(line.tokens) : 9;
        seen.push_back({line.number, line.tokens, std::vector<double>(line.values, line.values + kept)});
    });
    if (chunk == std::string::npos) chunk = input.size() + 1;
    for (std::size_t i = 0; i < input.size(); i += chunk) reader.Feed(std::string_view(input).substr(i, chunk));
    reader.Finish();
    return seen;
}

TEST(BatchReader, SkipsBlankAndCommentLinesButCountsThem) {
    const std::string input =
        "# cameras\n"
        "\n"
        " \t \n"
        "0 0 10 0 0 0 0 1 0\n"
        "   # indented comment 1 2 3 4 5 6 7 8 9\n"
        "1,2,3, 4,5,6 ,7,8,9";
    const std::vector<Seen> want = {{4, 9, {0, 0, 10, 0, 0, 0, 0, 1, 0}},
                                    {6, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    EXPECT_EQ(Read(input), want);
    // Whatever the chunking, down to one byte at a time.
    EXPECT_EQ(Read(input, 1), want);
    EXPECT_EQ(Read(input, 7), want);
}

TEST(BatchReader, DropsOnlyTheCarriageReturnBeforeALineEnd) {
    EXPECT_EQ(Read("1 2 3 4 5 6 7 8 9\r\n"), (std::vector<Seen>{{1, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}}}));
    EXPECT_EQ(Read("1 2 3 4 5 6 7 8 9\r", 1), (std::vector<Seen>{{1, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9}}}));
    // Elsewhere a carriage return is part of its token.
    EXPECT_EQ(Read("1\r2 3\r\r\n", 1), (std::vector<Seen>{{1, 2, {1, 3}}}));
    EXPECT_EQ(Read("\r\n\r\n"), std::vector<Seen>{});
}

TEST(BatchReader, ReportsEveryOtherLineWithItsTokenCount) {
    const std::vector<Seen> want = {{1, 2, {1, 2}},
                                    {2, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
                                    {3, 0, {}},
                                    {4, 1, {5}}};
    EXPECT_EQ(Read("1 2\n1 2 3 4 5 6 7 8 9 10 11 12\n, ,,\n\t5\n"), want);
}

// Whole lines of plain numbers take a shortcut; lines at the edge of that form must read as the
// character-by-character path (one byte a chunk) reads them.
TEST(BatchReader, LinesNearThePlainFormReadAsOneByteAtATime) {
    const char* const lines[] = {
        "1 2 3 4 5 6 7 8 9",
        "-0 +1 .5 5. 0.001 -20.125 3 4 123456789012345",
        "1 2 3 4 5 6 7 8 1234567890123456",
        "1e2 2 3 4 5 6 7 8 9",
        "1.2.3 2 3 4 5 6 7 8 9",
        "1 2 3 4 5 6 7 8 9\t",
        "1 2 3 4 5 6 7 8 9 10",
        "1 2 3 4 5 6 7 8 -",
        "1 2 3 4 5 6 7 8 9#",
        ",1,2,3,,4,5,6, 7 8 9,",
        "1 2\r3 4 5 6 7 8 9 10",
        "1 2 3 4 5 6 7 8 9\r\r",
        "\t1 2 3 4 5 6 7 8 9",
    };
    for (const char* line : lines) {
        const std::string input = std::string(line) + "\n" + line + "\r\n";
        EXPECT_EQ(Read(input), Read(input, 1)) << line;
    }
}

TEST(BatchReader, LongTokensConvertWithoutKeepingTheLine) {
    const std::string huge = "1" + std::string(5'000'000, '0');
    const std::string tiny = "0." + std::string(5'000'000, '0') + "1";
    const std::vector<Seen> seen = Read(huge + " " + tiny + " 3 4 5 6 7 8 9\n", 4096);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].tokens, 9);
    EXPECT_TRUE(std::isinf(seen[0].values[0]));
    EXPECT_EQ(seen[0].values[1], 0.0);
    EXPECT_EQ(seen[0].values[8], 9.0);
}

}  // namespace

namespace {

// Tabs separate, a '#' after the numbers ends them, and what follows the ninth token when it
// is not a number is kept as the line's tail, quotes and all, whatever the chunks.
TEST(BatchReader, TabsCommentsAndTailsAlikeInEveryChunking) {
    const std::string input =
        "1\t2\t3\t4\t5\t6\t7\t8\t9\n"
        "1 2 3 4 5 6 7 8 9 # 10 11\n"
        "1 2 3 4 5 6 7 8 9 DEF A \"x \\\" # y\" # z\r\n"
        "1 2 3 4 5 6 7 8 9x\n";
    for (const std::size_t chunk : {std::string::npos, std::size_t{1}, std::size_t{5}}) {
        std::vector<CBatchLine> lines;
        CBatchReader reader([&](const CBatchLine& line) { lines.push_back(line); });
        const std::size_t step = chunk == std::string::npos ? input.size() : chunk;
        for (std::size_t i = 0; i < input.size(); i += step) reader.Feed(std::string_view(input).substr(i, step));
        reader.Finish();
        ASSERT_EQ(lines.size(), 4u);
        for (const CBatchLine& line : lines) {
            EXPECT_EQ(line.tokens, 9);
            EXPECT_EQ(line.values[8], 9.0);
        }
        EXPECT_FALSE(lines[0].hasTail);
        EXPECT_FALSE(lines[1].hasTail);
        EXPECT_TRUE(lines[2].hasTail);
        EXPECT_EQ(lines[2].tail, "DEF A \"x \\\" # y\" ");
        ASSERT_EQ(lines[3].noted.size(), 1u);
        EXPECT_EQ(lines[3].noted[0].index, 8);
        EXPECT_EQ(lines[3].noted[0].reading, TokenReading::kTrailing);
        EXPECT_EQ(lines[3].noted[0].text, "9x");
    }
}

}  // namespace
