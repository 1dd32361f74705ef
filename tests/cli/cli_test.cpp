// ovix-cli as a user's script runs it: a separate process, its output, errors and exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "camera_cases.h"
#include "cli/run_process.h"

namespace {

ProcessResult Cli(const std::vector<std::string>& args, const std::string& input = {}) {
    return RunProcess(OVIX_CLI, args, input);
}

std::string TempFile(const std::string& name, const std::string& contents) {
    const std::string path = testing::TempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

TEST(CliCameraTable, EveryRowPrintsTheCalculatorsLine) {
    std::string batch, expected;
    for (const CameraCase& c : LoadCameraCases()) {
        SCOPED_TRACE("cameras.tsv line " + std::to_string(c.line));
        const std::string line =
            "Viewpoint { position " + c.outPosition + " orientation " + c.orientation + " }\n";
        const ProcessResult r = Cli({"--verbose", c.position, c.target, c.up});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, line);
        EXPECT_EQ(r.err, "position: " + c.outPosition + "\ntarget: " + c.outTarget + "\nup: " +
                             c.outUp + "\norientation: " + c.orientation + "\n");
        batch += c.position + " " + c.target + " " + c.up + "\n";
        expected += line;
    }
    const ProcessResult r = Cli({"--batch"}, batch);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

TEST(Cli, PrintsTheLineOrTheX3dElement) {
    const ProcessResult vrml = Cli({"0,0,10.000", "0 0 0", "0 1 0"});
    EXPECT_EQ(vrml.status, 0);
    EXPECT_EQ(vrml.out, "Viewpoint { position 0 0 10 orientation 1 0 0 0 }\n");
    EXPECT_EQ(vrml.err, "");

    const ProcessResult x3d = Cli({"--x3d", "0 0 10", "0 0 0", "0 1 0"});
    EXPECT_EQ(x3d.out, "<Viewpoint position='0 0 10' orientation='1 0 0 0'/>\n");

    // Negative numbers are texts, not options; after "--" anything is.
    const ProcessResult negative = Cli({"-5 0 0", "-.5 0 0", "- 1 0"});
    EXPECT_EQ(negative.status, 0) << negative.err;
    EXPECT_EQ(negative.out.rfind("Viewpoint { position -5 0 0 orientation ", 0), 0u) << negative.out;
    EXPECT_EQ(Cli({"--", "--x3d", "0 0 0", "0 1 0"}).out,
              "Viewpoint { position  orientation 0 1 0 0 }\n");
}

TEST(Cli, InputsWithoutThreeNumbersAreClearedAndReported) {
    const ProcessResult r = Cli({"--verbose", "1 2", "0 0 0", ""});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Viewpoint { position  orientation 0 1 0 0 }\n");
    EXPECT_EQ(r.err,
              "position: \ntarget: 0 0 0\nup: \norientation: 0 1 0 0\n"
              "ovix-cli: position: expected three numbers\n"
              "ovix-cli: up: expected three numbers\n");

    // Bytes that are not ASCII are letters: they read as 0 and the text still has its tokens.
    const ProcessResult bytes = Cli({"\xc3\xa9 \xff\xfe 10", "0 0 0", "0 1 0"});
    EXPECT_EQ(bytes.status, 0);
    EXPECT_EQ(bytes.out, "Viewpoint { position 0 0 10 orientation 1 0 0 0 }\n");
}

TEST(Cli, UsageErrorsExitWithStatusTwo) {
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"0 0 10", "0 0 0"},
        {"0 0 10", "0 0 0", "0 1 0", "1 1 1"},
        {"--frobnicate", "0 0 10", "0 0 0", "0 1 0"},
        {"-x", "0 0 10", "0 0 0", "0 1 0"},
        {"--batch", "a", "b"},
        {"--verbose", "--batch"},
    };
    for (const auto& args : wrong) {
        const ProcessResult r = Cli(args);
        EXPECT_EQ(r.status, 2) << "args: " << args.size();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: ovix-cli"), std::string::npos) << r.err;
    }
    EXPECT_NE(Cli({"--frobnicate", "1", "2", "3"}).err.find("unknown option '--frobnicate'"), std::string::npos);
}

TEST(Cli, HelpAndVersion) {
    const ProcessResult help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: ovix-cli", 0), 0u);
    const ProcessResult version = Cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "ovix-cli 1.0.0.1\n");
}

// A full disk must not pass for success, whatever was asked.
TEST(Cli, WriteFailureIsAnError) {
    const std::string toFullDisk = "exec \"$0\" \"$@\" > /dev/full";
    const std::vector<std::vector<std::string>> runs = {
        {"-c", toFullDisk, OVIX_CLI, "0 0 10", "0 0 0", "0 1 0"},
        {"-c", toFullDisk, OVIX_CLI, "--batch", TempFile("one.txt", "0 0 10 0 0 0 0 1 0\n")},
        {"-c", toFullDisk, OVIX_CLI, "--inverse", "0 1 0 0"},
        {"-c", toFullDisk, OVIX_CLI, "--help"},
        {"-c", toFullDisk, OVIX_CLI, "--version"},
    };
    for (const auto& args : runs) {
        const ProcessResult r = RunProcess("/bin/sh", args);
        EXPECT_EQ(r.status, 2) << args[3];
        EXPECT_EQ(r.err, "ovix-cli: cannot write the output: No space left on device\n") << args[3];
    }
}

TEST(CliBatch, ReportsWrongLinesAndGoesOn) {
    const std::string path = TempFile("mixed.txt",
                                      "# position target up\r\n"
                                      "0 0 10 0 0 0 0 1 0\r\n"
                                      "1 2 3 4 5 6 7 8\n"
                                      "\n"
                                      "0,5,0, 0,0,0, 0,0,-1 10\n"
                                      "\xc3\xa9 0 10 0 0 0 0 1 0");
    const ProcessResult r = Cli({"--batch", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Viewpoint { position 0 0 10 orientation 1 0 0 0 }\n"
              "Viewpoint { position 0 0 10 orientation 1 0 0 0 }\n");
    EXPECT_EQ(r.err,
              "ovix-cli: line 3: expected nine numbers, got 8\n"
              "ovix-cli: line 5: expected nine numbers, got 10\n");
}

TEST(CliBatch, EmptyInputAndStandardInput) {
    const ProcessResult empty = Cli({"--batch", TempFile("empty.txt", "")});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "");
    const ProcessResult dash = Cli({"--x3d", "--batch", "-"}, "0 5 0 0 0 0 0 0 -1\n");
    EXPECT_EQ(dash.status, 0);
    EXPECT_EQ(dash.out, "<Viewpoint position='0 5 0' orientation='-1 0 0 1.57'/>\n");
}

TEST(CliBatch, UnreadableFileIsNamed) {
    const std::string missing = testing::TempDir() + "/no-such-cameras.txt";
    const ProcessResult r = Cli({"--batch", missing});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("'" + missing + "'"), std::string::npos) << r.err;
    const ProcessResult dir = Cli({"--batch", testing::TempDir()});
    EXPECT_EQ(dir.status, 2);
    EXPECT_NE(dir.err.find("cannot read"), std::string::npos) << dir.err;
}

// A 10 MB line is streamed: one number of ten million digits, then a line of one long token.
// The file is written in pieces so that this process stays small: the child's peak memory
// counts what it inherited before starting the tool.
TEST(CliBatch, TenMegabyteLineStreams) {
    const std::string path = testing::TempDir() + "/long-line.txt";
    {
        std::ofstream file(path, std::ios::binary);
        const std::string zeros(1'000'000, '0');
        file << "0.0";
        for (int i = 0; i < 10; ++i) file << zeros;
        file << "1 0 10 0 0 0 0 1 0\n";
        for (int i = 0; i < 10; ++i) file << std::string(1'000'000, '7');
        file << "\n";
    }
    const ProcessResult r = Cli({"--batch", path});
    std::remove(path.c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Viewpoint { position 0 0 10 orientation 1 0 0 0 }\n");
    EXPECT_EQ(r.err, "ovix-cli: line 2: expected nine numbers, got 1\n");
#if !defined(__SANITIZE_ADDRESS__)
    // Holding either line would take 10 MB more than the tool itself needs.
    EXPECT_LT(r.maxRssKiB, 9 * 1024) << "peak resident memory in KiB";
#endif
}

}  // namespace
