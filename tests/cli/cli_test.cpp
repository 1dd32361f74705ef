// ovix-cli as a user's script runs it: a separate process, its output, errors and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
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
        const std::string texts = "position: " + c.outPosition + "\ntarget: " + c.outTarget +
                                  "\nup: " + c.outUp + "\norientation: " + c.orientation + "\n";
        EXPECT_EQ(r.err.substr(0, texts.size()), texts);
        // After them, only the warnings of a camera where the calculator falls back.
        std::istringstream rest(r.err.substr(std::min(texts.size(), r.err.size())));
        for (std::string warning; std::getline(rest, warning);) {
            EXPECT_TRUE(warning.starts_with("ovix-cli: ") && warning.ends_with("as the calculator does"))
                << warning;
        }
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
    const ProcessResult ended = Cli({"--", "--x3d", "0 0 0", "0 1 0"});
    EXPECT_EQ(ended.status, 1);
    EXPECT_EQ(ended.out, "");
    EXPECT_EQ(ended.err, "ovix-cli: position: expected three numbers\n");
}

TEST(Cli, InputsWithoutThreeNumbersAreClearedAndReported) {
    // Nothing on standard output: a script appending it to a scene would break the scene. The
    // rewritten texts still go to standard error, as the window would show them.
    const ProcessResult r = Cli({"--verbose", "1 2", "0 0 0", ""});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "position: \ntarget: 0 0 0\nup: \norientation: 0 1 0 0\n"
              "ovix-cli: position: expected three numbers\n"
              "ovix-cli: up: expected three numbers\n");

    // Bytes that are not ASCII are letters: they read as 0 and the text still has its tokens.
    const ProcessResult bytes = Cli({"\xc3\xa9 \xff\xfe 10", "0 0 0", "0 1 0"});
    EXPECT_EQ(bytes.status, 0);
    EXPECT_EQ(bytes.out, "Viewpoint { position 0 0 10 orientation 1 0 0 0 }\n");
    EXPECT_EQ(bytes.err,
              "ovix-cli: position: '\xc3\xa9' is not a number; read as 0 as the calculator does\n"
              "ovix-cli: position: '\xff\xfe' is not a number; read as 0 as the calculator does\n");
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
        // Bad values and options that do not go together.
        {"--digits", "18", "0 0 10", "0 0 0", "0 1 0"},
        {"--digits", "-1", "0 0 10", "0 0 0", "0 1 0"},
        {"--digits", "2.5", "0 0 10", "0 0 0", "0 1 0"},
        {"--digits=", "0 0 10", "0 0 0", "0 1 0"},
        {"0 0 10", "0 0 0", "0 1 0", "--digits"},
        {"--fov", "0", "0 0 10", "0 0 0", "0 1 0"},
        {"--fov", "3.141592653589793", "0 0 10", "0 0 0", "0 1 0"},
        {"--fov", "-0.5", "0 0 10", "0 0 0", "0 1 0"},
        {"--fov", "0.5rad", "0 0 10", "0 0 0", "0 1 0"},
        {"--fov", "nan", "0 0 10", "0 0 0", "0 1 0"},
        {"--description", "two\nlines", "0 0 10", "0 0 0", "0 1 0"},
        {"--description", "tab\there", "0 0 10", "0 0 0", "0 1 0"},
        {"--description", "bell\x7f", "0 0 10", "0 0 0", "0 1 0"},
        {"--description", "c1 \xc2\x85 next line", "0 0 10", "0 0 0", "0 1 0"},
        {"--description", "\xe2\x80\xa8 line separator", "0 0 10", "0 0 0", "0 1 0"},
        {"--description", "latin-1 \xe9", "0 0 10", "0 0 0", "0 1 0"},
        {"--description", "overlong \xc0\xaf", "0 0 10", "0 0 0", "0 1 0"},
        {"--description", "surrogate \xed\xa0\x80", "0 0 10", "0 0 0", "0 1 0"},
        {"--description", "cut \xe2\x82", "0 0 10", "0 0 0", "0 1 0"},
        // No XML parser takes U+FFFE or U+FFFF, in an X3D file or anywhere else.
        {"--x3d", "--description", "\xef\xbf\xbe", "0 0 10", "0 0 0", "0 1 0"},
        {"--x3d", "--description", "end \xef\xbf\xbf", "0 0 10", "0 0 0", "0 1 0"},
        {"--center-of-rotation", "0 0 10", "0 0 0", "0 1 0"},
        {"--center-of-rotation", "--batch"},
        {"--x3d=yes", "0 0 10", "0 0 0", "0 1 0"},
        {"--inverse"},
        {"--inverse", "0 1 0 0", "1 0 0 0"},
        {"--inverse", "--x3d", "0 1 0 0"},
        {"--inverse", "--fov", "1", "0 1 0 0"},
        {"--inverse", "--description", "d", "--batch"},
        {"--inverse", "--verbose", "0 1 0 0"},
        {"--inverse", "--batch", "a", "b"},
        // OrthoViewpoint and X3D 4's fields: X3D only, and distances that make sense as written.
        {"--ortho", "4", "0 0 10", "0 0 0", "0 1 0"},
        {"--near", "1", "0 0 10", "0 0 0", "0 1 0"},
        {"--view-all", "0 0 10", "0 0 0", "0 1 0"},
        {"--x3d", "--ortho", "0", "0 0 10", "0 0 0", "0 1 0"},
        {"--x3d", "--ortho", "4", "--fov", "1", "0 0 10", "0 0 0", "0 1 0"},
        {"--x3d", "--aspect", "4:3", "0 0 10", "0 0 0", "0 1 0"},
        {"--x3d", "--ortho", "4", "--aspect", "4:0", "0 0 10", "0 0 0", "0 1 0"},
        {"--x3d", "--near", "-1", "0 0 10", "0 0 0", "0 1 0"},
        {"--x3d", "--near", "0.004", "0 0 10", "0 0 0", "0 1 0"},
        {"--x3d", "--near", "5", "--far", "5", "0 0 10", "0 0 0", "0 1 0"},
        {"--x3d", "--near", "5", "--far", "2", "0 0 10", "0 0 0", "0 1 0"},
        {"--x3d", "--view-all", "--batch"},
    };
    for (const auto& args : wrong) {
        const ProcessResult r = Cli(args);
        EXPECT_EQ(r.status, 2) << "args: " << testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
        ExpectUsageError(r.err);
    }
    EXPECT_NE(Cli({"--frobnicate", "1", "2", "3"}).err.find("unknown option '--frobnicate'"), std::string::npos);
    // Text from the command line cannot send escape sequences to the terminal.
    const ProcessResult escape = Cli({"--\x1b[31m", "1", "2", "3"});
    EXPECT_NE(escape.err.find("unknown option '--\\x1b[31m'"), std::string::npos) << escape.err;
    EXPECT_EQ(escape.err.find('\x1b'), std::string::npos);
}

// Each option, anywhere before the inputs, changes only its own part of the line; the same
// options apply to every line of a batch.
TEST(Cli, ViewpointFieldsAndDigits) {
    const ProcessResult all = Cli({"--description", "Hall \"A\" \\ east", "--digits", "5", "--fov",
                                   "0.785398", "--verbose", "0 5.123456789 0", "0 0 0", "0 0 -1"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out,
              "Viewpoint { position 0 5.12346 0 orientation -1 0 0 1.57080 fieldOfView 0.78540 "
              "description \"Hall \\\"A\\\" \\\\ east\" }\n");
    EXPECT_EQ(all.err, "position: 0 5.12346 0\ntarget: 0 0 0\nup: 0 0 -1\norientation: -1 0 0 1.57080\n");

    const ProcessResult x3d = Cli({"--x3d", "--center-of-rotation", "--digits=3", "--fov=1.2",
                                   "--description=a<b", "0 5 0", "0.0001 -0.0005 2.5", "0 0 -1"});
    EXPECT_EQ(x3d.status, 0) << x3d.err;
    EXPECT_EQ(x3d.out.rfind("<Viewpoint position='0 5 0' orientation='", 0), 0u) << x3d.out;
    EXPECT_NE(x3d.out.find("' centerOfRotation='0 -0.001 2.500' fieldOfView='1.200' description='a&lt;b'/>\n"),
              std::string::npos) << x3d.out;

    const ProcessResult ortho = Cli({"--x3d", "--ortho", "6", "--aspect", "16:9", "--near", "0.5", "--far=100",
                                     "--view-all", "0 0 10", "0 0 0", "0 1 0"});
    EXPECT_EQ(ortho.status, 0) << ortho.err;
    EXPECT_EQ(ortho.out, "<OrthoViewpoint position='0 0 10' orientation='1 0 0 0' fieldOfView='-5.33 -3 5.33 3' "
                         "nearDistance='0.50' farDistance='100' viewAll='true'/>\n");
    const ProcessResult square = Cli({"--x3d", "--ortho", "2", "0 0 10", "0 0 0", "0 1 0"});
    EXPECT_EQ(square.out, "<OrthoViewpoint position='0 0 10' orientation='1 0 0 0' fieldOfView='-1.33 -1 1.33 1'/>\n");

    const ProcessResult batch = Cli({"--digits", "0", "--fov", "1.5", "--batch"},
                                    "0 0 10 0 0 0 0 1 0\n0 5.5 0 0 0 0 0 0 -1\n");
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.out,
              "Viewpoint { position 0 0 10 orientation 1 0 0 0 fieldOfView 2 }\n"
              "Viewpoint { position 0 6 0 orientation -1 0 0 2 fieldOfView 2 }\n");
}

// A field of view is checked as the chosen decimals write it: written as 0, or rounded up to pi
// or more, it is outside its range, and the message says which --digits would do.
TEST(Cli, FieldOfViewMustBeWrittenInsideItsRange) {
    const std::string camera[] = {"0 0 10", "0 0 0", "0 1 0"};
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--fov", "0.004"}, "'0.004' is written as 0 with 2 decimals, not more than 0 and less than pi; "
                             "it needs --digits 3"},
        {{"--fov", "0.4", "--digits", "0"}, "'0.4' is written as 0 with 0 decimals, not more than 0 and "
                                            "less than pi; it needs --digits 1"},
        {{"--digits", "4", "--fov", "3.14159"}, "'3.14159' is written as 3.1416 with 4 decimals, not more "
                                                "than 0 and less than pi; it needs --digits 5"},
        {{"--x3d", "--fov", "1e-300", "--digits", "17"}, "'1e-300' is written as 0 with 17 decimals, not "
                                                         "more than 0 and less than pi; no --digits up "
                                                         "to 17 writes it inside"},
    };
    for (const auto& [options, message] : refused) {
        std::vector<std::string> args = options;
        args.insert(args.end(), std::begin(camera), std::end(camera));
        const ProcessResult r = Cli(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(options);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "ovix-cli: --fov: " + message + "\nTry 'ovix-cli --help' for more information.\n");
    }
    // With the digits it needs, the same angle is written as asked.
    const ProcessResult small = Cli({"--fov", "0.004", "--digits", "3", "0 0 10", "0 0 0", "0 1 0"});
    EXPECT_EQ(small.status, 0) << small.err;
    EXPECT_EQ(small.out, "Viewpoint { position 0 0 10 orientation 1 0 0 0 fieldOfView 0.004 }\n");
    const ProcessResult nearPi = Cli({"--x3d", "--fov", "3.14159", "--digits", "5", "--batch"}, "0 0 10 0 0 0 0 1 0\n");
    EXPECT_EQ(nearPi.status, 0) << nearPi.err;
    EXPECT_EQ(nearPi.out,
              "<Viewpoint position='0 0 10' orientation='1 0 0 0' fieldOfView='3.14159'/>\n");
}

TEST(CliInverse, DirectionAndUpOfAnOrientation) {
    const ProcessResult initial = Cli({"--inverse", "0 1 0 0"});
    EXPECT_EQ(initial.status, 0) << initial.err;
    EXPECT_EQ(initial.out, "direction 0 0 -1 up 0 1 0\n");
    // A quarter turn about -x looks down; the axis need not be unit length.
    EXPECT_EQ(Cli({"--digits", "6", "--inverse", "-2,0,0, 1.5707963267948966"}).out,
              "direction 0 -1 -0 up 0 0 -1\n");

    const ProcessResult zero = Cli({"--inverse", "0 0 0 1"});
    EXPECT_EQ(zero.status, 1);
    EXPECT_EQ(zero.out, "");
    EXPECT_EQ(zero.err, "ovix-cli: orientation: the axis has zero length\n");
    // A turn too large for a double has no direction.
    const ProcessResult infinite = Cli({"--inverse", "1 0 0 1e309"});
    EXPECT_EQ(infinite.status, 1);
    EXPECT_EQ(infinite.out, "");
    EXPECT_EQ(infinite.err, "ovix-cli: orientation: '1e309' is too large: a VRML number must be finite\n");
    const ProcessResult few = Cli({"--inverse", "0 1 0"});
    EXPECT_EQ(few.status, 1);
    EXPECT_EQ(few.out, "");
    EXPECT_EQ(few.err, "ovix-cli: orientation: expected four numbers\n");

    const ProcessResult batch = Cli({"--inverse", "--batch"},
                                    "# axis angle\n0 1 0 0\n1 0 0\n0 0 0 2\n0,1,0, 3.14159265358979\n0 1 0 -1e999\n");
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.out, "direction 0 0 -1 up 0 1 0\ndirection -0 0 1 up 0 1 0\n");
    EXPECT_EQ(batch.err,
              "ovix-cli: line 3: expected four numbers, got 3\n"
              "ovix-cli: line 4: orientation: the axis has zero length\n"
              "ovix-cli: line 6: orientation: '-1e999' is too large: a VRML number must be finite\n");
}

std::vector<double> NumbersAfter(const std::string& text, const std::string& label, int count) {
    std::vector<double> values;
    std::size_t at = text.find(label);
    if (at == std::string::npos) return values;
    const char* p = text.c_str() + at + label.size();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        values.push_back(std::strtod(p, &end));
        p = end;
    }
    return values;
}

struct CRoundTripCamera {
    double p[3], t[3], u[3];
};

// The cameras through `ovix-cli --digits N --batch`, and their orientations back through
// --inverse at the same digits: each camera's direction and up as the inverse gives them.
struct CFrameBack {
    std::vector<double> direction, up;
    std::string line;
};
std::vector<CFrameBack> ThroughAndBack(const std::vector<CRoundTripCamera>& cameras, const char* digits) {
    std::string batch;
    char text[512];
    for (const CRoundTripCamera& c : cameras) {
        std::snprintf(text, sizeof text, "%.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n",
                      c.p[0], c.p[1], c.p[2], c.t[0], c.t[1], c.t[2], c.u[0], c.u[1], c.u[2]);
        batch += text;
    }
    const ProcessResult forward = Cli({"--digits", digits, "--batch"}, batch);
    EXPECT_EQ(forward.status, 0) << forward.err;
    std::string orientations;
    std::istringstream viewpoints(forward.out);
    for (std::string line; std::getline(viewpoints, line);) {
        const std::vector<double> o = NumbersAfter(line, "orientation ", 4);
        EXPECT_EQ(o.size(), 4u) << line;
        if (o.size() != 4) return {};
        std::snprintf(text, sizeof text, "%.17g %.17g %.17g %.17g\n", o[0], o[1], o[2], o[3]);
        orientations += text;
    }
    const ProcessResult inverse = Cli({"--digits", digits, "--inverse", "--batch"}, orientations);
    EXPECT_EQ(inverse.status, 0) << inverse.err;
    std::vector<CFrameBack> frames;
    std::istringstream lines(inverse.out);
    for (std::string line; std::getline(lines, line);) {
        CFrameBack frame{NumbersAfter(line, "direction ", 3), NumbersAfter(line, " up ", 3), line};
        EXPECT_EQ(frame.direction.size() + frame.up.size(), 6u) << line;
        if (frame.direction.size() + frame.up.size() != 6) return {};
        frames.push_back(std::move(frame));
    }
    EXPECT_EQ(frames.size(), cameras.size());
    return frames;
}

// Cameras through ovix-cli and their orientations back through --inverse, both with 12 decimals:
// the camera must look at its target, with its up perpendicular and on the side asked for.
// Its tolerances were set for the calculator's own solver, whose float quarter turn tilted the
// view by up to 8.5e-6 here; --digits now takes the precise solver, which the round trip at
// --digits 15 below holds to 1e-12.
TEST(CliInverse, RoundTripGivesBackTheCamera) {
    using Camera = CRoundTripCamera;
    // Ups opposite to where the first turn leaves the camera's up, then random cameras.
    std::vector<Camera> cameras = {
        {{0, 0, 10}, {0, 0, 0}, {0, -1, 0}},   {{0, 0, -10}, {0.5, 0, 0}, {0, -1, 0}},
        {{3, 0, 0}, {0, 0, 0}, {0, -1, 0}},    {{0, 0, 10}, {0, 0, 0}, {0, -1, 1e-9}},
        {{1, 2, 3}, {1, 2, -7}, {0.3, -1, 0}}, {{0, 10, 0}, {0, 0, 0}, {0, 0, 1}},
    };
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    std::uniform_real_distribution<double> direction(-1.0, 1.0);
    while (cameras.size() < 400) {
        Camera c{};
        for (int k = 0; k < 3; ++k) {
            c.p[k] = coordinate(random);
            c.t[k] = coordinate(random);
            c.u[k] = direction(random);
        }
        cameras.push_back(c);
    }
    auto sub = [](const double* a, const double* b) {
        return std::array<double, 3>{a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    };
    auto dot = [](const auto& a, const auto& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    auto unit = [&](std::array<double, 3> a) {
        const double length = std::sqrt(dot(a, a));
        return std::array<double, 3>{a[0] / length, a[1] / length, a[2] / length};
    };

    const std::vector<CFrameBack> frames = ThroughAndBack(cameras, "12");
    ASSERT_EQ(frames.size(), cameras.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Camera& c = cameras[i];
        SCOPED_TRACE("camera " + std::to_string(i) + ": " + frames[i].line);
        const std::vector<double>& d = frames[i].direction;
        const std::vector<double>& u = frames[i].up;
        const auto wanted = unit(sub(c.t, c.p));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k], wanted[k], 1e-5);
        EXPECT_NEAR(dot(u, d), 0.0, 1e-6);
        EXPECT_NEAR(dot(u, u), 1.0, 1e-6);
        // On the side of the requested up: its part perpendicular to the view points the same way.
        const std::array<double, 3> requested{c.u[0], c.u[1], c.u[2]};
        const double along = dot(requested, wanted);
        const std::array<double, 3> across{requested[0] - along * wanted[0],
                                           requested[1] - along * wanted[1],
                                           requested[2] - along * wanted[2]};
        EXPECT_GT(dot(u, across), 0.0);
    }
}

// --digits, whatever N, takes the precise solver: pi for the half turn, no -0 for a true zero,
// and coordinates far from 1; the default line stays the calculator's.
TEST(CliDigits, AnyDigitsTakeThePreciseSolver) {
    EXPECT_EQ(Cli({"--digits", "12", "0 0 0", "0 0 1", "0 1 0"}).out,
              "Viewpoint { position 0 0 0 orientation 0 1 0 3.141592653590 }\n");
    EXPECT_EQ(Cli({"--digits", "2", "0 0 -10", "0 0 0", "0 1 0"}).out,
              "Viewpoint { position 0 0 -10 orientation 0 1 0 3.14 }\n");
    EXPECT_EQ(Cli({"0 0 -10", "0 0 0", "0 1 0"}).out,
              "Viewpoint { position 0 0 -10 orientation -0 1 -0 3.14 }\n");
    const ProcessResult verbose = Cli({"--digits=12", "--verbose", "1e-300 0 0", "0 0 0", "0 1e-300 0"});
    EXPECT_EQ(verbose.out, "Viewpoint { position 0 0 0 orientation 0 1 0 1.570796326795 }\n");
    EXPECT_EQ(verbose.err, "position: 0 0 0\ntarget: 0 0 0\nup: 0 0 0\norientation: 0 1 0 1.570796326795\n");
    // Every batch line, on one thread or several.
    const std::string lines = "0 0 -10 0 0 0 0 1 0\n1e300 0 0 -1e300 0 0 0 1 0\n";
    const ProcessResult one = Cli({"--digits", "2", "--batch"}, lines);
    EXPECT_EQ(one.out.rfind("Viewpoint { position 0 0 -10 orientation 0 1 0 3.14 }\nViewpoint { position 1", 0), 0u)
        << one.out;
    EXPECT_NE(one.out.find(" 0 0 orientation 0 1 0 1.57 }\n"), std::string::npos) << one.out;
    EXPECT_EQ(Cli({"--digits", "2", "--jobs", "2", "--batch", TempFile("precise.txt", lines)}).out, one.out);
}

// An axis far from unit length is normalized without overflow or underflow; only a zero one
// is refused.
TEST(CliInverse, AxesOfAnyLength) {
    EXPECT_EQ(Cli({"--digits", "15", "--inverse", "1e-200 0 0 1.5707963267948966"}).out,
              "direction 0 1 -0 up 0 0 1\n");
    EXPECT_EQ(Cli({"--digits", "15", "--inverse", "-1e200 0 0 1.5707963267948966"}).out,
              "direction 0 -1 -0 up 0 0 -1\n");
    EXPECT_EQ(Cli({"--inverse", "0 3e-320 0 1.5707963267948966"}).out, "direction -1 0 -0 up 0 1 0\n");
    const ProcessResult zero = Cli({"--inverse", "-0 0 0 1"});
    EXPECT_EQ(zero.status, 1);
    EXPECT_EQ(zero.err, "ovix-cli: orientation: the axis has zero length\n");
}

// With --digits 15 the round trip through --inverse gives back the camera's direction and its
// up made perpendicular to it, within 1e-12, also for the views the calculator gets wrong.
TEST(CliInverse, PreciseRoundTripAtFifteenDigits) {
    using Camera = CRoundTripCamera;
    std::vector<Camera> cameras = {
        {{0, 0, -10}, {0, 0, 0}, {0, 1, 0}},   {{0, 0, 0}, {1e-16, 0, 1}, {0, 1, 0}},
        {{0, 0, 10}, {0, 0, 0}, {0, -1, 0}},   {{5, 3, -4}, {5, -3, 1}, {0, 1, 0}},
        {{0, 0, 10}, {0, 0, 0}, {1e-9, -1, 0}}, {{1e-300, 0, 0}, {0, 0, 1e-300}, {0, 1e300, 0}},
        {{1e300, 2e300, 0}, {-1e300, 0, 3e300}, {1, 0, 1}},
    };
    std::mt19937_64 random(15);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0), direction(-1.0, 1.0);
    while (cameras.size() < 200) {
        Camera c{};
        for (int k = 0; k < 3; ++k) c.p[k] = coordinate(random), c.t[k] = coordinate(random), c.u[k] = direction(random);
        cameras.push_back(c);
    }
    // The expected frame in long double, the up by two passes of Gram-Schmidt.
    using L = long double;
    using V = std::array<L, 3>;
    auto dot = [](const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    auto unit = [&](const V& a) {
        const L n = std::sqrt(dot(a, a));
        return V{a[0] / n, a[1] / n, a[2] / n};
    };
    auto without = [&](const V& a, const V& d) {
        const L along = dot(a, d);
        return unit(V{a[0] - along * d[0], a[1] - along * d[1], a[2] - along * d[2]});
    };
    const std::vector<CFrameBack> frames = ThroughAndBack(cameras, "15");
    ASSERT_EQ(frames.size(), cameras.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Camera& c = cameras[i];
        SCOPED_TRACE("camera " + std::to_string(i) + ": " + frames[i].line);
        const std::vector<double>& d = frames[i].direction;
        const std::vector<double>& u = frames[i].up;
        const V view = unit(V{L(c.t[0]) - c.p[0], L(c.t[1]) - c.p[1], L(c.t[2]) - c.p[2]});
        const V up = without(without(V{c.u[0], c.u[1], c.u[2]}, view), view);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(d[k], static_cast<double>(view[k]), 1e-12);
            EXPECT_NEAR(u[k], static_cast<double>(up[k]), 1e-12);
        }
    }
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

// A script talking to ovix-cli as a coprocess gets each answer before it sends the next camera,
// and a message for a wrong line comes at once too.
TEST(CliBatch, AnswersEachLineAsItComes) {
    CoProcess cli(OVIX_CLI, {"--batch"});
    ASSERT_TRUE(cli.Write("0 0 10 0 0 0 0 1 0\n"));
    EXPECT_EQ(cli.ReadLine(3000), "Viewpoint { position 0 0 10 orientation 1 0 0 0 }\n");
    ASSERT_TRUE(cli.Write("1 2 3\n"));
    EXPECT_EQ(cli.ReadLine(3000, true), "ovix-cli: line 2: expected nine numbers, got 3\n");
    ASSERT_TRUE(cli.Write("0 5 0 "));  // half a line: nothing to answer yet
    EXPECT_EQ(cli.ReadLine(200), "");
    ASSERT_TRUE(cli.Write("0 0 0 0 0 -1\n"));
    EXPECT_EQ(cli.ReadLine(3000), "Viewpoint { position 0 5 0 orientation -1 0 0 1.57 }\n");
    EXPECT_EQ(cli.Wait(), 1);
}

// With both streams on one file, a message comes after the answers to the lines before it.
TEST(CliBatch, MessagesKeepTheirPlaceAmongTheAnswers) {
    const std::string path = TempFile("order.txt", "0 0 10 0 0 0 0 1 0\n1 2\n0 0 10 0 0 0 0 1 0\n");
    const ProcessResult r = RunProcess("/bin/sh", {"-c", "exec \"$0\" --batch \"$1\" 2>&1", OVIX_CLI, path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Viewpoint { position 0 0 10 orientation 1 0 0 0 }\n"
              "ovix-cli: line 2: expected nine numbers, got 2\n"
              "Viewpoint { position 0 0 10 orientation 1 0 0 0 }\n");
}

// A reader that goes away or a full disk ends the batch at the first failed write, with one
// message, also when SIGPIPE is ignored (as service managers often set it) and the input never
// ends. timeout stands in for "runs forever".
TEST(CliBatch, FailedWriteStopsTheBatch) {
    const std::string lostReader =
        "trap '' PIPE; { yes '0 0 10 0 0 0 0 1 0' 2>/dev/null | timeout 20 \"$0\" --batch; echo \"status $?\" >&2; } | head -1";
    const ProcessResult pipe = RunProcess("/bin/sh", {"-c", lostReader, OVIX_CLI});
    EXPECT_EQ(pipe.out, "Viewpoint { position 0 0 10 orientation 1 0 0 0 }\n");
    EXPECT_NE(pipe.err.find("ovix-cli: cannot write the output: Broken pipe\nstatus 2\n"), std::string::npos)
        << pipe.err;
    EXPECT_EQ(pipe.err.find("ovix-cli"), pipe.err.rfind("ovix-cli")) << "one message: " << pipe.err;

    const ProcessResult endless = RunProcess(
        "/bin/sh", {"-c", "yes '0 0 10 0 0 0 0 1 0' 2>/dev/null | timeout 20 \"$0\" --batch > /dev/full", OVIX_CLI});
    EXPECT_EQ(endless.status, 2);
    EXPECT_EQ(endless.err, "ovix-cli: cannot write the output: No space left on device\n");

    // From a regular file: the shell's descriptor shares the file offset with the tool's standard
    // input, so it shows how far the tool read before it stopped.
    std::string lines;
    for (int i = 0; i < 200000; ++i) lines += "0 0 10 0 0 0 0 1 0\n";
    const std::string path = TempFile("many.txt", lines);
    const ProcessResult file = RunProcess(
        "/bin/sh", {"-c",
                    "exec 3<\"$1\"; \"$0\" --batch <&3 >/dev/full; s=$?; "
                    "sed -n 's/^pos:[[:space:]]*//p' /proc/$$/fdinfo/3; exit $s",
                    OVIX_CLI, path});
    std::remove(path.c_str());
    EXPECT_EQ(file.status, 2);
    EXPECT_EQ(file.err, "ovix-cli: cannot write the output: No space left on device\n");
    ASSERT_FALSE(file.out.empty());
    EXPECT_LT(std::stoll(file.out), static_cast<long long>(lines.size() / 10)) << "bytes read";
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
              "ovix-cli: line 5: expected nine numbers, got 10\n"
              "ovix-cli: line 6: position: '\xc3\xa9' is not a number; read as 0 as the calculator does\n");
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
    // A name cannot send escape sequences to the terminal.
    const ProcessResult escape = Cli({"--batch", testing::TempDir() + "/\x1b]0;title\x07.txt"});
    EXPECT_EQ(escape.status, 2);
    EXPECT_NE(escape.err.find("/\\x1b]0;title\\x07.txt': "), std::string::npos) << escape.err;
    EXPECT_EQ(escape.err.find_first_of("\x1b\x07"), std::string::npos);
}

// A 10 MB line is streamed: one number of ten million digits, then a line of one long token.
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
    const ProcessResult r = RunMeasured(OVIX_CLI, {"--batch", path});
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

namespace {

// A failed camera writes nothing on standard output, so a script that appends the line to a
// scene cannot break it; a number no VRML file can hold is such a failure.
TEST(CliFailure, NothingOnStandardOutputAndNonFiniteNumbersAreErrors) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"1 2", "0 0 0", "0 1 0"}, "ovix-cli: position: expected three numbers\n"},
        {{"1e400 0 10", "0 0 0", "0 1 0"},
         "ovix-cli: position: '1e400' is too large: a VRML number must be finite\n"},
        {{"--x3d", "0 0 10", "0 -1e309 0", "0 1 0"},
         "ovix-cli: target: '-1e309' is too large: a VRML number must be finite\n"},
        {{"--digits", "5", "0 0 10", "0 0 0", "0 1D999 0"},
         "ovix-cli: up: '1D999' is too large: a VRML number must be finite\n"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = Cli(c.args);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(c.args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // In a batch that line is reported and the others are answered.
    const ProcessResult batch = Cli({"--batch"}, "0 0 10 0 0 0 0 1 0\n0 0 1e400 0 0 0 0 1 0\n0 5 0 0 0 0 0 0 -1\n");
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.out,
              "Viewpoint { position 0 0 10 orientation 1 0 0 0 }\n"
              "Viewpoint { position 0 5 0 orientation -1 0 0 1.57 }\n");
    EXPECT_EQ(batch.err, "ovix-cli: line 2: position: '1e400' is too large: a VRML number must be finite\n");
}

// Where the box rules or the solver guess, one warning each and status 0; with --strict the
// same words as errors, status 1 and no line. The answer is the calculator's, unchanged.
TEST(CliWarnings, EachGuessIsSaidAndStrictRefusesIt) {
    const struct {
        std::array<std::string, 3> boxes;
        std::string line, warning;
    } cases[] = {
        {{"a b c", "0 0 -1", "0 1 0"}, "Viewpoint { position 0 0 0 orientation 1 0 0 0 }",
         "position: 'a' is not a number; read as 0 as the calculator does\n"
         "ovix-cli: position: 'b' is not a number; read as 0 as the calculator does\n"
         "ovix-cli: position: 'c' is not a number; read as 0 as the calculator does"},
        {{"1x 0 10", "1 0 0", "0 1 0"}, "Viewpoint { position 1 0 10 orientation 1 0 0 0 }",
         "position: '1x' has text after the number; read as 1 as the calculator does"},
        {{"0 0 10", "0 0 0", "0 1 0 7"}, "Viewpoint { position 0 0 10 orientation 1 0 0 0 }",
         "up: '7' is a fourth number; ignored as the calculator does"},
        {{"1,5 2,5 10", "1 5 0", "0 1 0"}, "Viewpoint { position 1 5 2 orientation 1 0 0 0 }",
         "position: commas separate numbers, so '1,5 2,5 10' reads as 1 5 2; write decimal points"},
        {{"3 3 3", "3 3 3", "0 1 0"}, "Viewpoint { position 3 3 3 orientation 0 1 0 0 }",
         "position: equals the target, so there is no direction to look in; not turned, as the "
         "calculator does"},
        {{"0 0 10", "1 0 0", "0 0 0"}, "",
         "up: has zero length; the camera is not rolled, as the calculator does"},
        {{"0 0 10", "0 0 0", "0 0 -2"}, "Viewpoint { position 0 0 10 orientation 0 1 0 0 }",
         "up: lies along the view; the camera is not rolled, as the calculator does"},
        {{"0 0 10", "0 2 0", "0 2 0"}, "",
         "up: equals the target; read as 0 1 0 as the calculator does"},
        {{"0 0 10", "0 0 0", "0 0 0"}, "Viewpoint { position 0 0 10 orientation 1 0 0 0 }",
         "up: has zero length and equals the target (both 0 0 0); read as 0 1 0 as the calculator does"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.boxes[0] + " | " + c.boxes[1] + " | " + c.boxes[2]);
        const ProcessResult plain = Cli({"--", c.boxes[0], c.boxes[1], c.boxes[2]});
        EXPECT_EQ(plain.status, 0);
        EXPECT_EQ(plain.err, "ovix-cli: " + c.warning + "\n");
        if (!c.line.empty()) {
            EXPECT_EQ(plain.out, c.line + "\n");
        }
        EXPECT_FALSE(plain.out.empty());
        const ProcessResult strict = Cli({"--strict", c.boxes[0], c.boxes[1], c.boxes[2]});
        EXPECT_EQ(strict.status, 1);
        EXPECT_EQ(strict.out, "");
        EXPECT_EQ(strict.err, plain.err);
    }
    // Clean input stays silent, also with --strict.
    const ProcessResult clean = Cli({"--strict", "0,0,10", "0 0 0", "0 1 0"});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.err, "");
}

TEST(CliWarnings, BatchLinesWarnAndStrictRefusesOnlyThatLine) {
    const std::string input = "0 0 10 0 0 0 0 1 0\n0 0 10 0 0 0 0 1x 0\n5 5 5 5 5 5 0 1 0\n0 5 0 0 0 0 0 0 -1\n";
    const std::string warnings =
        "ovix-cli: line 2: up: '1x' has text after the number; read as 1 as the calculator does\n"
        "ovix-cli: line 3: position: equals the target, so there is no direction to look in; not "
        "turned, as the calculator does\n";
    for (const std::string jobs : {"1", "2"}) {
        const ProcessResult plain = Cli({"--jobs", jobs, "--batch"}, input);
        EXPECT_EQ(plain.status, 0);
        EXPECT_EQ(plain.err, warnings);
        EXPECT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), 4);
        const ProcessResult strict = Cli({"--strict", "--jobs", jobs, "--batch"}, input);
        EXPECT_EQ(strict.status, 1);
        EXPECT_EQ(strict.err, warnings);
        EXPECT_EQ(strict.out,
                  "Viewpoint { position 0 0 10 orientation 1 0 0 0 }\n"
                  "Viewpoint { position 0 5 0 orientation -1 0 0 1.57 }\n");
    }
}

// Lines as scripts write them: tabs between the numbers, a comment after them, a Viewpoint's
// own DEF name and description.
TEST(CliBatch, TabsCommentsNamesAndDescriptions) {
    const std::string input =
        "0\t0\t10\t0\t0\t0\t0\t1\t0\r\n"
        "0 0 10  0 0 0  0 1 0  # front, from the door\n"
        "0 0 10  0 0 0  0 1 0  DEF Front \"Front door\"\n"
        "0 5 0 0 0 0 0 0 -1 \"Hall \\\"A\\\" # not a comment\" DEF _top-2 # a comment\n"
        "0 5 0 0 0 0 0 0 -1 DEF Caf\xc3\xa9\n";
    const ProcessResult vrml = Cli({"--description", "default", "--batch"}, input);
    EXPECT_EQ(vrml.status, 0) << vrml.err;
    EXPECT_EQ(vrml.err, "");
    EXPECT_EQ(vrml.out,
              "Viewpoint { position 0 0 10 orientation 1 0 0 0 description \"default\" }\n"
              "Viewpoint { position 0 0 10 orientation 1 0 0 0 description \"default\" }\n"
              "DEF Front Viewpoint { position 0 0 10 orientation 1 0 0 0 description \"Front door\" }\n"
              "DEF _top-2 Viewpoint { position 0 5 0 orientation -1 0 0 1.57 description "
              "\"Hall \\\"A\\\" # not a comment\" }\n"
              "DEF Caf\xc3\xa9 Viewpoint { position 0 5 0 orientation -1 0 0 1.57 description \"default\" }\n");
    const ProcessResult x3d = Cli({"--x3d", "--jobs", "2", "--batch"}, input);
    EXPECT_EQ(x3d.status, 0) << x3d.err;
    EXPECT_EQ(x3d.out,
              "<Viewpoint position='0 0 10' orientation='1 0 0 0'/>\n"
              "<Viewpoint position='0 0 10' orientation='1 0 0 0'/>\n"
              "<Viewpoint DEF='Front' position='0 0 10' orientation='1 0 0 0' description='Front door'/>\n"
              "<Viewpoint DEF='_top-2' position='0 5 0' orientation='-1 0 0 1.57' "
              "description='Hall &quot;A&quot; # not a comment'/>\n"
              "<Viewpoint DEF='Caf\xc3\xa9' position='0 5 0' orientation='-1 0 0 1.57'/>\n");
}

TEST(CliBatch, BadNamesAreReportedForTheirLine) {
    const std::string numbers = "0 0 10 0 0 0 0 1 0 ";
    const struct {
        std::string tail, err;
    } cases[] = {
        {"DEF 1st", "'1st' is not a VRML/X3D name: '1' cannot be its first character (a name is a "
                    "letter or '_', then letters, digits, '_' and '-')"},
        {"DEF -a", "'-a' is not a VRML/X3D name: '-' cannot be its first character (a name is a "
                   "letter or '_', then letters, digits, '_' and '-')"},
        {"DEF a.b", "'a.b' is not a VRML/X3D name: '.' cannot be in it (a name is a letter or '_', "
                    "then letters, digits, '_' and '-')"},
        {"DEF a{b", "'a{b' is not a VRML/X3D name: '{' cannot be in it (a name is a letter or '_', "
                    "then letters, digits, '_' and '-')"},
        {"DEF USE", "'USE' is a reserved word, not a name"},
        {"DEF", "DEF needs a name"},
        {"DEF a DEF b", "two DEF names after the numbers"},
        {"\"a\" \"b\"", "two descriptions after the numbers"},
        {"\"open", "the description has no closing '\"'"},
        {"Front", "after the nine numbers, expected DEF Name or a quoted description, got 'Front'"},
        {"DEF Caf\xe9", "name 'Caf\xe9': not valid UTF-8"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = Cli({"--batch"}, numbers + c.tail + "\n0 5 0 0 0 0 0 0 -1\n");
        EXPECT_EQ(r.status, 1) << c.tail;
        EXPECT_EQ(r.err, "ovix-cli: line 1: " + c.err + "\n");
        EXPECT_EQ(r.out, "Viewpoint { position 0 5 0 orientation -1 0 0 1.57 }\n");
    }
}

}  // namespace

namespace {

// Files the tests write go to this process's own folder, never to fixed names under /tmp.
TEST(PrivateTempDir, EachTestProcessHasItsOwn) {
    const std::string dir = testing::TempDir();
    EXPECT_NE(dir, "/tmp/");
    EXPECT_NE(dir.find("/ovix-test-"), std::string::npos) << dir;
    struct stat info{};
    ASSERT_EQ(stat(dir.c_str(), &info), 0) << dir;
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace

namespace {

// --inverse reads its four numbers as a box: the same errors and warnings.
TEST(CliInverse, NonFiniteNumbersFailAndGuessesWarn) {
    const ProcessResult huge = Cli({"--inverse", "1e400 0 0 1"});
    EXPECT_EQ(huge.status, 1);
    EXPECT_EQ(huge.out, "");
    EXPECT_EQ(huge.err, "ovix-cli: orientation: '1e400' is too large: a VRML number must be finite\n");
    const std::string warnings =
        "ovix-cli: orientation: 'a' is not a number; read as 0 as the calculator does\n"
        "ovix-cli: orientation: '9' is a fifth number; ignored as the calculator does\n";
    const ProcessResult guessed = Cli({"--inverse", "a 1 0 0 9"});
    EXPECT_EQ(guessed.status, 0);
    EXPECT_EQ(guessed.out, "direction 0 0 -1 up 0 1 0\n");
    EXPECT_EQ(guessed.err, warnings);
    const ProcessResult strict = Cli({"--strict", "--inverse", "a 1 0 0 9"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.out, "");
    EXPECT_EQ(strict.err, warnings);
    const ProcessResult batch = Cli({"--inverse", "--batch"}, "0 1 0 0\n0 1e999 0 0\n0 1x 0 0\n");
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.out, "direction 0 0 -1 up 0 1 0\ndirection 0 0 -1 up 0 1 0\n");
    EXPECT_EQ(batch.err,
              "ovix-cli: line 2: orientation: '1e999' is too large: a VRML number must be finite\n"
              "ovix-cli: line 3: orientation: '1x' has text after the number; read as 1 as the calculator does\n");
}

}  // namespace
