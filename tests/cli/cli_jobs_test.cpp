// ovix-cli --batch on several threads: the same bytes as one thread, in the same order.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_process.h"

namespace {

// In a folder of this process's own, so that runs beside each other keep their files apart.
std::string TempPath(const std::string& name) {
    static const struct Folder {
        std::string path;
        Folder() : path(testing::TempDir() + "/ovix-cli-jobs-XXXXXX") {
            if (mkdtemp(path.data()) == nullptr) path = testing::TempDir();
        }
        ~Folder() {
            if (path != testing::TempDir()) std::filesystem::remove_all(path);
        }
    } folder;
    return folder.path + "/" + name;
}

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// About 2 MB: many blocks, with wrong lines, blank and comment lines, carriage returns, a line
// far longer than a block, and no line break at the end.
std::string WriteMixedBatch() {
    const std::string path = TempPath("jobs-mixed.txt");
    std::ofstream file(path, std::ios::binary);
    for (int i = 0; i < 40000; ++i) {
        switch (i % 97) {
        case 3: file << "1 2 3 4 5 6 7 8\n"; break;
        case 10: file << "\n"; break;
        case 20: file << "# a comment 1 2 3 4 5 6 7 8 9\n"; break;
        case 30: file << "0,5,0, 0,0,0, 0,0,-1\r\n"; break;
        case 40: file << " \t \n"; break;
        default:
            file << (i % 41) - 20 << ".125 " << i % 7 << " -" << i % 13 << ".5, 0 0 0, 0 1 "
                 << (i % 3) * 0.25 << "\n";
        }
        if (i == 20000) file << std::string(300'000, '7') << " 1\n";
    }
    file << "3 3 6, -7 -4 5, 1 2 0";
    return path;
}

ProcessResult Batch(const std::string& path, const std::vector<std::string>& jobs) {
    std::vector<std::string> args = {"--batch"};
    args.insert(args.end(), jobs.begin(), jobs.end());
    args.push_back(path);
    return RunProcess(OVIX_CLI, args);
}

TEST(CliJobs, ThreadsWriteWhatOneThreadWrites) {
    const std::string path = WriteMixedBatch();
    const ProcessResult one = Batch(path, {"--jobs", "1"});
    EXPECT_EQ(one.status, 1);
    ASSERT_GT(one.out.size(), 2'000'000u);
    EXPECT_NE(one.err.find("line 20002: expected nine numbers, got 2\n"), std::string::npos) << one.err.substr(0, 200);
    for (const std::vector<std::string>& jobs :
         std::vector<std::vector<std::string>>{{"--jobs", "2"}, {"--jobs=3"}, {"--jobs", "8"}, {}}) {
        const ProcessResult many = Batch(path, jobs);
        EXPECT_EQ(many.status, one.status) << testing::PrintToString(jobs);
        EXPECT_TRUE(many.out == one.out) << testing::PrintToString(jobs);
        EXPECT_EQ(many.err, one.err) << testing::PrintToString(jobs);
    }
    // Answers far longer than their lines fill a block's share of memory before its input ends:
    // the rest of such a block is answered by the writing thread, in the same order.
    const std::vector<std::string> longAnswers = {"--description", std::string(300, 'd'), "--jobs"};
    auto withLongAnswers = [&](const std::string& jobs) {
        std::vector<std::string> args = longAnswers;
        args.push_back(jobs);
        return Batch(path, args);
    };
    const ProcessResult longOne = withLongAnswers("1");
    ASSERT_GT(longOne.out.size(), 12'000'000u);
    for (const char* jobs : {"2", "256"}) {
        const ProcessResult many = withLongAnswers(jobs);
        EXPECT_TRUE(many.out == longOne.out) << "--jobs " << jobs;
        EXPECT_EQ(many.err, longOne.err) << "--jobs " << jobs;
    }
    // Both streams into one file: each message right after the answers to the lines before it.
    auto together = [&](const std::string& jobs) {
        const std::string out = TempPath("jobs-together-" + jobs + ".txt");
        const ProcessResult r = RunProcess("/bin/sh", {"-c", std::string(OVIX_CLI) + " --batch --jobs " + jobs +
                                                                 " '" + path + "' > '" + out + "' 2>&1"});
        EXPECT_EQ(r.status, 1);
        const std::string text = ReadAll(out);
        std::remove(out.c_str());
        return text;
    };
    const std::string single = together("1");
    EXPECT_NE(single.find("}\novix-cli: line 4: expected nine numbers, got 8\nViewpoint"), std::string::npos);
    EXPECT_TRUE(together("2") == single);
    EXPECT_TRUE(together("5") == single);
    std::remove(path.c_str());
}

// On a pipe the default stays one thread, answering each line before waiting for the next.
TEST(CliJobs, PipeGetsEachAnswerBeforeTheNextLine) {
    CoProcess cli(OVIX_CLI, {"--batch"});
    ASSERT_TRUE(cli.Write("0 0 10 0 0 0 0 1 0\n"));
    EXPECT_EQ(cli.ReadLine(10000), "Viewpoint { position 0 0 10 orientation 1 0 0 0 }\n");
    ASSERT_TRUE(cli.Write("0 5 0, 0 0 0, 0 0 -1\n"));
    EXPECT_EQ(cli.ReadLine(10000), "Viewpoint { position 0 5 0 orientation -1 0 0 1.57 }\n");
    EXPECT_EQ(cli.Wait(), 0);
}

TEST(CliJobs, BadThreadCountsAreUsageErrors) {
    const std::vector<std::vector<std::string>> wrong = {
        {"--batch", "--jobs", "0"}, {"--batch", "--jobs", "-1"}, {"--batch", "--jobs", "257"},
        {"--batch", "--jobs", "two"}, {"--batch", "--jobs=1.5"}, {"--batch", "--jobs="},
        {"--batch", "--jobs"}, {"--jobs", "2", "0 0 10", "0 0 0", "0 1 0"}};
    for (const auto& args : wrong) {
        const ProcessResult r = RunProcess(OVIX_CLI, args, "0 0 10 0 0 0 0 1 0\n");
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
        ExpectUsageError(r.err);
    }
}

}  // namespace
