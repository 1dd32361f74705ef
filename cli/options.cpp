/*
 * Turns ovix-cli's arguments into CCliOptions and returns the first problem found as one line of
 * text, or an empty string when there is none. ParseCliOptions walks the arguments that
 * ReadCommandLine split. It keeps bare values as inputs and reads each option's value with a small
 * reader that returns a message rather than failing. --help and --version end the walk at once.
 * After the walk it sets the mode, checks --fov against the final --digits and hands the whole set
 * to CheckCombination. That function tries the web, view, tour, scene and single-camera rules in
 * turn. The command line's own out-of-mode check names whatever those rules leave.
 */
#include "cli/options.h"

#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

#include "args/command_line.h"
#include "text/one_line_text.h"
#include "calc/x3d_only_fields.h"
#include "geometry/format_number.h"
#include "text/printable.h"
#include "render/picture_size.h"

// Written whole to standard output by the help mode; each option's line here also states the range
// its reader below enforces.
const char kCliUsage[] =
    "usage: ovix-cli [OPTION]... [--] POSITION TARGET UP\n"
    "       ovix-cli [OPTION]... --batch [FILE]\n"
    "       ovix-cli [--digits N] --inverse ORIENTATION\n"
    "       ovix-cli [--digits N] --inverse --batch [FILE]\n"
    "       ovix-cli --scene FILE [--json] [--digits N]\n"
    "       ovix-cli --scene FILE --viewpoint SEL [OPTION]... [--in-place] POSITION TARGET UP\n"
    "       ovix-cli --scene FILE --add [--def NAME] [OPTION]... [--in-place] POSITION TARGET UP\n"
    "       ovix-cli [OPTION]... --tour [FILE] [--duration S] [--loop] [--even-time]\n"
    "       ovix-cli --scene FILE --add-tour KEYS [--def NAME] [OPTION]... [--in-place]\n"
    "       ovix-cli --tour KEYS --render-frames DIR [--fps N] [--size WxH] [--scene FILE]\n"
    "       ovix-cli --render OUT.png [--size WxH] [--fov ANGLE] [--scene FILE] POSITION TARGET UP\n"
    "       ovix-cli --scene FILE [--viewpoint SEL] --render OUT.png [--size WxH] [--view-all]\n"
    "       ovix-cli --scene FILE --render-all OUT.png|DIR/ [--size WxH]\n"
    "       ovix-cli --scene FILE --bounds [--json]\n"
    "       ovix-cli --scene FILE --web DIR/ [--size WxH] [--title TEXT] [--transitions] [--force]\n"
    "       ovix-cli --serve DIR [--port N]\n"
    "       ovix-cli --help | --version\n"
    "\n"
    "Prints the VRML Viewpoint line for a camera at POSITION looking at TARGET with UP as its\n"
    "up direction; each is one argument of three numbers, e.g. \"0 0 10\" or \"0,0,0\".\n"
    "  --x3d                 print an X3D <Viewpoint/> element instead\n"
    "  --digits N            write every number with N decimals, 0 to 17 (default 2), the\n"
    "                        orientation from the precise solver (for any N)\n"
    "  --fov ANGLE           add fieldOfView, in radians, more than 0 and less than pi\n"
    "  --description TEXT    add description, one line of UTF-8\n"
    "  --center-of-rotation  add centerOfRotation, the target (with --x3d, or an X3D scene)\n"
    "  --ortho SIZE          an OrthoViewpoint showing SIZE across its height at the target\n"
    "                        (with --x3d, or an X3D scene); --aspect W:H its width (4:3)\n"
    "  --near D, --far D     add nearDistance, farDistance (X3D 4; with --x3d, or an X3D scene)\n"
    "  --view-all            add viewAll TRUE (X3D 4; with --x3d, or an X3D scene)\n"
    "  --verbose             also write the rewritten inputs and the orientation to standard error;\n"
    "                        with --render, also name what was left out of the scene that no\n"
    "                        still picture shows (a Viewpoint's centerOfRotation, sensors)\n"
    "  --strict              refuse a camera where the calculator would guess (a word read as 0,\n"
    "                        a fourth number, decimal commas, no defined orientation): status 1\n"
    "  --batch               read lines of nine numbers (position, target, up) from FILE or\n"
    "                        standard input; the options apply to every line; after the\n"
    "                        numbers a line may give DEF Name and a \"quoted description\",\n"
    "                        and a '#' starts a comment\n"
    "  --jobs N              answer a batch on N threads, 1 to 256, output in input order\n"
    "                        (default: every core for a file, 1 for a pipe or terminal)\n"
    "  --inverse             read an orientation (axis and angle, four numbers) and print\n"
    "                        \"direction X Y Z up X Y Z\": where that camera looks and its up;\n"
    "                        with --batch, lines of four numbers\n"
    "  --scene FILE          list the Viewpoints of a VRML97 or X3D scene (classic or XML,\n"
    "                        gzipped or not): number, DEF name, line, description, fields,\n"
    "                        and where each looks in the world\n"
    "  --json                list one JSON object per Viewpoint and line\n"
    "  --viewpoint SEL       set the Viewpoint SEL (its number in the listing, or its DEF\n"
    "                        name) to stand at POSITION and look at TARGET with UP, all in\n"
    "                        world coordinates; writes the whole scene to standard output\n"
    "  --add                 add a new top-level Viewpoint for the camera instead\n"
    "  --def NAME            the added Viewpoint's DEF name\n"
    "  --in-place            replace FILE instead of writing to standard output; FILE is\n"
    "                        untouched unless the new one is complete and reads back\n"
    "  --break-links         with --in-place, replace a file that has other names (hard\n"
    "                        links) under this name alone\n"
    "  --tour                read key cameras, lines of nine numbers as for --batch, from FILE\n"
    "                        or standard input, and print a tour through them: a Viewpoint\n"
    "                        (DEF Tour, or --def NAME), a TimeSensor, a Position- and an\n"
    "                        OrientationInterpolator and four ROUTEs, smooth and always\n"
    "                        looking at the target within 0.1 degrees\n"
    "  --duration SECONDS    the tour's length (default 10)\n"
    "  --loop                play it over and over\n"
    "  --even-time           give each key an equal share of the time, not one by distance\n"
    "  --bind                start the tour when the scene loads; with --add-tour its\n"
    "                        Viewpoint goes first in the scene, so a browser plays it unasked\n"
    "  --add-tour KEYS       add the tour through the keys of file KEYS to the scene\n"
    "  --render-frames DIR   draw the tour's frames into DIR/frame0001.png... in one run\n"
    "  --fps N               frames a second for --render-frames (default 25)\n"
    "  --video OUT.mp4       also encode the frames with ffmpeg; OUT is replaced only by a\n"
    "                        video read back whole\n"
    "With --scene, --fov, --description and --center-of-rotation (X3D scenes only) set those\n"
    "fields too. Without --digits, a number written into a scene keeps the decimals it was\n"
    "typed with (at least 2), and the orientation as many as keep its aim within 1e-6.\n"
    "  --render OUT.png      draw what the camera sees into a PNG: the scene of --scene (a\n"
    "                        VRML97 or X3D file, also gzipped), or a ground grid, the axes,\n"
    "                        a yellow ball at TARGET and a cyan one along UP; with\n"
    "                        --viewpoint SEL, from that Viewpoint of the scene (its world\n"
    "                        place and fieldOfView); with --scene and no camera, from the\n"
    "                        scene's first Viewpoint, or where it has none from the camera that\n"
    "                        shows it whole from the front (named on standard error)\n"
    "  --view-all            with --render and --scene: back the camera off along its own view\n"
    "                        until the whole scene fits\n"
    "  --render-all OUT      every Viewpoint of --scene: a contact sheet OUT.png of labelled\n"
    "                        pictures, or one PNG each in the folder OUT/; a scene with no\n"
    "                        Viewpoint gets one, whole.png, from the camera that shows it whole\n"
    "  --bounds              print the box the shapes of --scene fill, in world coordinates:\n"
    "                        lines min, max, center and size (with --json one object)\n"
    "  --size WxH            the picture's size for --render, 1 to 8192 each (default 640x480;\n"
    "                        320x240 a picture for --render-all)\n"
    "  --timeout S           stop --render after S seconds (default 60)\n"
    "  --force               let an output replace an existing file of another kind (not a\n"
    "                        PNG, or not a video for --video), --web an older page; never a\n"
    "                        file the scene reads\n"
    "  --web DIR/            write a page that shows the scene of --scene in a browser into\n"
    "                        the new folder DIR: index.html, the scene and every file it\n"
    "                        reads, and the X3D runtime; one button per Viewpoint and tour\n"
    "                        (--size WxH its view, 640x480 unless given)\n"
    "  --title TEXT          the page's title (default: the scene's file name)\n"
    "  --transitions         move between Viewpoints as the scene's NavigationInfo says,\n"
    "                        instead of jumping\n"
    "  --serve DIR           serve the folder DIR on 127.0.0.1 until Ctrl-C: browsers load the\n"
    "                        page's parts only from a server; prints the address\n"
    "  --port N              the port for --serve, 1 to 65535 (default: a free one)\n"
    "Where the calculator guesses, a warning goes to standard error and the status stays 0.\n"
    "Exit status: 0 on success, 1 when an input was wrong, 2 on a usage or write error;\n"
    "nothing is written on standard output for a camera that failed.\n";

// Printed on standard error after the line naming a usage error.
const char kCliTryHelp[] = "Try 'ovix-cli --help' for more information.\n";

namespace {

// A whole number from low to high, or what is wrong with it.
std::string ReadWholeNumber(std::string_view name, std::string_view text, int low, int high, int& number) {
    int value = 0;
    // from_chars takes neither a leading '+' nor spaces, and it fails on values past int, so "+3",
    // " 3" and "99999999999" are all refused.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A trailing character leaves end short of the text's end, so "3x" is refused even though "3"
    // parsed.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
        value > high) {
        return std::string(name) + ": expected a whole number from " + std::to_string(low) + " to " +
               std::to_string(high) + ", got '" + Printable(text) + "'";
    }
    // number is written only on success, so a refused value leaves the caller's variable as it
    // was.
    number = value;
    return {};
}

std::string ReadFieldOfView(std::string_view text, std::optional<double>& fieldOfView) {
    double value = 0.0;
    // from_chars in its general format also reads "inf" and "nan"; the range test below refuses
    // both.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The negated test refuses NaN as well, since every comparison with it is false. pi itself is
    // out: 3.14159 passes, while 3.1416 is above pi.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !(value > 0.0 && value < std::numbers::pi)) {
        return "--fov: expected an angle in radians, more than 0 and less than pi, got '" +
               Printable(text) + "'";
    }
    fieldOfView = value;
    return {};
}

// The angle must stay more than 0 and less than pi as written with the chosen decimals, or the
// line holds a field of view no browser can use: 0.004 is "0" with two decimals.
std::string FieldOfViewProblem(std::string_view text, double fieldOfView, int decimals) {
    // Formats the angle as the answer would write it and reads that text back, so the test sees
    // the written value. A text that does not read back leaves value at 0, which counts as not
    // fitting.
    auto written = [&](int places) {
        const std::string number = FormatNumber(fieldOfView, places);
        double value = 0.0;
        std::from_chars(number.data(), number.data() + number.size(), value);
        return std::pair{number, value > 0.0 && value < std::numbers::pi};
    };
    const auto [number, fits] = written(decimals);
    if (fits) return {};
    std::string problem = "--fov: '" + Printable(text) + "' is written as " + number + " with " +
                          std::to_string(decimals) + (decimals == 1 ? " decimal" : " decimals") +
                          ", not more than 0 and less than pi; ";
    // Only more places than chosen are tried, from the next one up to 17, the most --digits takes.
    // The first that fits is the smallest --digits the message can suggest.
    for (int places = decimals + 1; places <= 17; ++places) {
        if (written(places).second) return problem + "it needs --digits " + std::to_string(places);
    }
    return problem + "no --digits up to 17 writes it inside";
}

// Any number is taken here; the tour refuses one that is not a positive length of time.
std::string ReadDuration(std::string_view text, CCliOptions& options) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A result_out_of_range is let through rather than refused, so "1e999" is not a parse error
    // here; it is stored as HUGE_VAL below.
    if (text.empty() || end != text.data() + text.size() ||
        (error != std::errc() && error != std::errc::result_out_of_range)) {
        return "--duration: expected a number of seconds, got '" + Printable(text) + "'";
    }
    options.duration = error == std::errc() ? value : HUGE_VAL;
    // The text as typed is kept beside the number, and it is stored only once it has parsed.
    options.durationText = std::string(text);
    return {};
}

std::string ReadDescription(std::string_view text, std::optional<std::string>& description) {
    // OneLineTextProblem decides what one line of text is; its message only gains the option's
    // name in front.
    const std::string problem = OneLineTextProblem(text);
    if (!problem.empty()) return "--description: " + problem;
    description = std::string(text);
    return {};
}

// A finite number above 0, as a length is.
std::string ReadPositiveNumber(std::string_view name, std::string_view text, double& out) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // No empty-text test is needed, because from_chars fails on an empty range. isfinite refuses
    // "inf", and the negated comparison refuses 0, negatives and NaN.
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0) || !std::isfinite(value)) {
        return std::string(name) + ": expected a distance more than 0, got '" + Printable(text) + "'";
    }
    out = value;
    return {};
}

// "W:H" or one number, the width over the height.
std::string ReadAspect(std::string_view text, double& out) {
    // Without a colon, substr(0, npos) is the whole text and the height stays 1, so "1.5" reads as
    // 1.5 over 1 and "4:3" as 4 over 3, about 1.333.
    const auto colon = text.find(':');
    double width = 0, height = 1;
    std::string error = ReadPositiveNumber("--aspect", text.substr(0, colon), width);
    if (error.empty() && colon != std::string_view::npos) {
        error = ReadPositiveNumber("--aspect", text.substr(colon + 1), height);
    }
    // Each side is finite and above 0, yet their quotient can still leave the range.
    // "1e300:1e-300" overflows to infinity, and "1e-300:1e300" underflows to 0; both are refused.
    // The inner message, which names a distance, is replaced by one that names the ratio.
    if (!error.empty() || !std::isfinite(width / height) || !(width / height > 0)) {
        return "--aspect: expected W:H or a ratio more than 0, got '" + Printable(text) + "'";
    }
    out = width / height;
    return {};
}

// Without --scene, this refuses only the options that need a scene. With one, it first refuses
// other modes' options, then tells the listing form from the rewriting form by --viewpoint or
// --add, and checks the camera count for each.
std::string CheckSceneCombination(const CCliOptions& options, bool batch) {
    const std::size_t count = options.inputs.size();
    // Built once for the count messages below: "1 argument", "0 arguments", "4 arguments".
    const std::string got = std::to_string(count) + (count == 1 ? " argument" : " arguments");
    if (!options.scene) {
        const std::pair<bool, const char*> sceneOnly[] = {
            {options.viewpoint.has_value(), "--viewpoint"}, {options.add, "--add"},
            {options.def.has_value(), "--def"}, {options.inPlace, "--in-place"}, {options.json, "--json"},
            {options.breakLinks, "--break-links"}};
        for (const auto& [given, name] : sceneOnly) {
            if (given) return std::string(name) + " goes with --scene FILE";
        }
        return {};
    }
    // These are checked before the scene options among themselves, so --batch with --scene is
    // named first even when --viewpoint and --add are also mixed.
    const std::pair<bool, const char*> others[] = {
        {batch, "--batch"}, {options.inverse, "--inverse"}, {options.x3d, "--x3d"},
        {options.jobs.has_value(), "--jobs"}};
    for (const auto& [given, name] : others) {
        if (given) {
            return std::string(name) + " does not go with --scene" +
                   (std::string_view(name) == "--x3d" ? " (the scene's own encoding is kept)" : "");
        }
    }
    // Both select which Viewpoint gets the camera, one an existing one and one a new one, so only
    // one may be given.
    if (options.viewpoint && options.add) return "--viewpoint and --add do not go together";
    if (options.def && !options.add) return "--def goes with --add";
    if (options.breakLinks && !options.inPlace) return "--break-links goes with --in-place";
    // Neither --viewpoint nor --add means the scene is only listed, so every option that shapes a
    // written Viewpoint is refused, and no camera may be given.
    if (!options.viewpoint && !options.add) {
        const std::pair<bool, const char*> rewriting[] = {
            {options.inPlace, "--in-place"}, {options.fieldOfView.has_value(), "--fov"},
            {options.description.has_value(), "--description"},
            {options.centerOfRotation, "--center-of-rotation"}, {options.verbose, "--verbose"},
            {options.ortho.has_value(), "--ortho"}, {options.nearDistance.has_value(), "--near"},
            {options.farDistance.has_value(), "--far"}, {options.viewAll, "--view-all"}};
        for (const auto& [given, name] : rewriting) {
            if (given) return std::string(name) + " goes with --viewpoint or --add";
        }
        if (count != 0) return "listing a scene takes no POSITION TARGET UP, got " + got;
        return {};
    }
    // --json shapes only the listing, which this branch no longer is.
    if (options.json) return "--json goes with listing a scene, not with --viewpoint or --add";
    // A new Viewpoint refuses --center-of-rotation; only setting an existing one takes it.
    if (options.add && options.centerOfRotation) return "--center-of-rotation goes with --viewpoint";
    if (count != 3) return "expected POSITION, TARGET and UP, got " + got;
    return {};
}

// CheckCombination calls this only when some tour option is given. The !tour branch therefore
// names a tour-only option typed without --tour or --add-tour.
std::string CheckTourCombination(const CCliOptions& options, bool batch) {
    const bool tour = options.tour || options.addTour;
    if (!tour) {
        const std::pair<bool, const char*> tourOnly[] = {
            {options.duration.has_value(), "--duration"}, {options.loop, "--loop"}, {options.evenTime, "--even-time"},
            {options.bind, "--bind"}};
        for (const auto& [given, name] : tourOnly) {
            if (given) return std::string(name) + " goes with --tour or --add-tour";
        }
        return {};
    }
    if (options.tour && options.addTour) return "--tour and --add-tour do not go together";
    if (options.addTour && !options.scene) return "--add-tour goes with --scene FILE";
    // --tour prints the tour by itself; the scene form is --add-tour, so the message points there.
    if (options.tour && options.scene) return "--tour writes the tour alone; add it to a scene with --scene FILE --add-tour KEYS";
    // --x3d is refused only with --add-tour, since its entry is false for --tour alone.
    const std::pair<bool, const char*> others[] = {
        {batch, "--batch"}, {options.inverse, "--inverse"}, {options.verbose, "--verbose"},
        {options.jobs.has_value(), "--jobs"}, {options.centerOfRotation, "--center-of-rotation"},
        {options.viewpoint.has_value(), "--viewpoint"}, {options.add, "--add"}, {options.json, "--json"},
        {options.addTour && options.x3d, "--x3d"}};
    for (const auto& [given, name] : others) {
        if (given) return std::string(name) + " does not go with " + (options.tour ? "--tour" : "--add-tour");
    }
    // --in-place needs a file to replace, and only --add-tour has one, through --scene.
    if (options.inPlace && !options.addTour) return "--in-place goes with --scene FILE";
    const std::size_t count = options.inputs.size();
    if (options.addTour && count != 0) return "--add-tour takes no POSITION TARGET UP";
    // The keys come from one FILE, or from standard input when none is given.
    if (count > 1) return "--tour takes at most one FILE";
    return {};
}

// The orthographic and X3D 4 options among themselves, whatever the mode.
std::string CheckViewOptions(const CCliOptions& options) {
    // These hold in every mode, so they run before any mode's own rules.
    if (options.aspect && !options.ortho) return "--aspect goes with --ortho";
    if (options.ortho && options.fieldOfView) return "--ortho and --fov do not go together: --ortho sets the edges";
    // As the chosen decimals write them.
    const auto written = [&](double value) { return std::strtod(FormatNumber(value, options.decimals).c_str(), nullptr); };
    // strtod of the formatted text is the value a written line would hold. With 2 decimals, --near
    // 0.004 prints as 0 and is refused.
    if (options.nearDistance && !(written(*options.nearDistance) > 0)) {
        return "--near: written as 0 with " + std::to_string(options.decimals) + " decimals; it must be more than 0";
    }
    // The half size is what is tested: --ortho 0.006 with 2 decimals halves to 0.003, which prints
    // as 0 and is refused.
    if (options.ortho && !(written(*options.ortho / 2) > 0)) {
        return "--ortho: written as 0 with " + std::to_string(options.decimals) + " decimals; it must be more than 0";
    }
    // Both distances are compared as printed, so with 2 decimals, --near 1.001 --far 1.004 both
    // print as 1 and are refused. --far without --near is not compared.
    if (options.nearDistance && options.farDistance &&
        !(written(*options.farDistance) > written(*options.nearDistance))) {
        return "--far must be beyond --near, as written with " + std::to_string(options.decimals) + " decimals";
    }
    // These options shape one written Viewpoint, so a batch or an inverse orientation refuses
    // them; the mode is already set when this runs.
    if ((options.ortho || options.nearDistance || options.farDistance || options.viewAll) &&
        (options.inverse || options.mode == CCliOptions::Mode::kBatch)) {
        return "--ortho, --near, --far and --view-all go with one camera or --scene";
    }
    return {};
}

// --web and --serve take no other job.
std::string CheckWebCombination(const CCliOptions& options, bool batch, bool sizeGiven) {
    // Out of these two modes, the option table names what goes only with them.
    if (!options.web && !options.serve) return {};
    // The page is written first and served after, so both in one run are refused with that order
    // named.
    if (options.web && options.serve) return "--web and --serve do not go together: write the page, then serve it";
    const bool web = options.web.has_value();
    // --digits shows here as precise, which --digits alone sets. --scene, --size, --title,
    // --transitions and --force are --web's own and are refused only with --serve; --port is
    // refused only with --web.
    const std::pair<bool, const char*> others[] = {
        {batch, "--batch"}, {options.inverse, "--inverse"}, {options.x3d, "--x3d"}, {options.verbose, "--verbose"},
        {options.jobs.has_value(), "--jobs"}, {options.viewpoint.has_value(), "--viewpoint"}, {options.add, "--add"},
        {options.def.has_value(), "--def"}, {options.inPlace, "--in-place"}, {options.breakLinks, "--break-links"},
        {options.json, "--json"}, {options.tour, "--tour"}, {options.addTour.has_value(), "--add-tour"},
        {options.duration.has_value(), "--duration"}, {options.loop, "--loop"}, {options.evenTime, "--even-time"},
        {options.fieldOfView.has_value(), "--fov"}, {options.description.has_value(), "--description"},
        {options.centerOfRotation, "--center-of-rotation"}, {options.ortho.has_value(), "--ortho"},
        {options.nearDistance.has_value(), "--near"}, {options.farDistance.has_value(), "--far"},
        {options.viewAll, "--view-all"}, {options.precise, "--digits"},
        {!web && options.scene.has_value(), "--scene"}, {!web && sizeGiven, "--size"},
        {!web && options.title.has_value(), "--title"}, {!web && options.transitions, "--transitions"},
        {!web && options.force, "--force"}, {web && options.port != 0, "--port"}};
    for (const auto& [given, name] : others) {
        if (given) return std::string(name) + " does not go with " + (web ? "--web" : "--serve");
    }
    // The page shows a scene, so --web cannot go without one.
    if (web && !options.scene) return "--web needs --scene FILE";
    if (!options.inputs.empty()) return std::string(web ? "--web" : "--serve") + " takes no POSITION TARGET UP";
    return {};
}

// The first rule set that applies decides, and a mode found here returns its own result even when
// that result is empty, so no later rule runs for it.
std::string CheckCombination(const CCliOptions& options, bool batch, bool sizeGiven) {
    // With --web or --serve nothing past here applies: the web check's answer stands, empty or
    // not.
    if (const std::string web = CheckWebCombination(options, batch, sizeGiven); !web.empty() || options.web ||
                                                                                 options.serve) {
        return web;
    }
    if (const std::string view = CheckViewOptions(options); !view.empty()) return view;
    // Any tour-only option leads to the tour rules, which name it when neither --tour nor
    // --add-tour is given.
    if (options.tour || options.addTour || options.duration || options.loop || options.evenTime || options.bind) {
        return CheckTourCombination(options, batch);
    }
    // With --scene the scene rules decide everything. Without it they only refuse options that
    // need a scene, and the inverse, batch and single-camera rules follow.
    if (const std::string scene = CheckSceneCombination(options, batch); !scene.empty() || options.scene) {
        return scene;
    }
    // These options only shape a Viewpoint line, which --inverse does not write.
    if (options.inverse) {
        const std::pair<bool, const char*> others[] = {
            {options.x3d, "--x3d"}, {options.verbose, "--verbose"},
            {options.fieldOfView.has_value(), "--fov"},
            {options.description.has_value(), "--description"},
            {options.centerOfRotation, "--center-of-rotation"}};
        for (const auto& [given, name] : others) {
            if (given) return std::string(name) + " does not go with --inverse";
        }
    }
    // The scene form of this option was settled above; here it is the single camera or a batch, so
    // only --x3d output can carry it.
    if (options.centerOfRotation && !options.x3d) {
        return "--center-of-rotation needs --x3d: a VRML97 Viewpoint has no centerOfRotation";
    }
    // A non-null answer from VrmlLacksField is the message for a field that VRML97 output cannot
    // carry; null lets the checks go on.
    if (!options.x3d) {
        if (const char* problem = VrmlLacksField(options.ortho.has_value(), options.nearDistance.has_value(),
                                                 options.farDistance.has_value(), options.viewAll)) {
            return std::string(problem) + "; use --x3d, or an X3D classic scene with --scene";
        }
    }
    const std::size_t count = options.inputs.size();
    const std::string got = std::to_string(count) + (count == 1 ? " argument" : " arguments");
    // --jobs splits a batch's lines, so a single camera refuses it.
    if (options.jobs && !batch) return "--jobs goes with --batch";
    if (batch) {
        if (options.verbose) return "--verbose does not go with --batch";
        // One FILE, or none, or "-", for standard input.
        if (count > 1) return "--batch takes at most one FILE";
        return {};
    }
    // A batch returned above, so this is the one orientation given as an argument.
    if (options.inverse) {
        if (count != 1) return "--inverse expects one ORIENTATION of four numbers, got " + got;
        return {};
    }
    if (count != 3) {
        std::string error = "expected POSITION, TARGET and UP, got " + got;
        // Nine bare numbers: the usual slip of leaving the triples unquoted.
        if (count == 9) error += " (quote each triple: \"0 0 10\" \"0 0 0\" \"0 1 0\")";
        return error;
    }
    return {};
}

}  // namespace

// ReadCommandLine has already matched each argument against the option table. An argument with no
// option is a bare value, kept in order among the inputs.
std::string ParseCliOptions(int argc, const char* const* argv, CCliOptions& options) {
    const CCommandLine line = ReadCommandLine(argc, argv);
    bool batch = false;
    bool sizeGiven = false;
    std::string_view fieldOfViewText;
    for (const CArgument& argument : line.arguments) {
        if (argument.option == nullptr) {
            options.inputs.emplace_back(argument.value);
            continue;
        }
        const std::string_view name = argument.option->name;
        const std::string_view value = argument.value;
        std::string error;
        // --help and --version return at once, before any combination check. Arguments after them
        // are not read, though an earlier bad value has already returned its error.
        if (name == "--help" || name == "-h") {
            options.mode = CCliOptions::Mode::kHelp;
            return {};
        } else if (name == "--version") {
            options.mode = CCliOptions::Mode::kVersion;
            return {};
        } else if (name == "--x3d") {
            options.x3d = true;
        } else if (name == "--verbose") {
            options.verbose = true;
        } else if (name == "--strict") {
            options.strict = true;
        } else if (name == "--batch") {
            batch = true;
        } else if (name == "--inverse") {
            options.inverse = true;
        } else if (name == "--center-of-rotation") {
            options.centerOfRotation = true;
        } else if (name == "--digits") {
            error = ReadWholeNumber(name, value, 0, 17, options.decimals);
            options.precise = true;
        } else if (name == "--scene") {
            // An empty FILE is refused at once, before the other options are read.
            if (value.empty()) return "--scene needs a FILE";
            options.scene = std::string(value);
        } else if (name == "--viewpoint") {
            if (value.empty()) return "--viewpoint needs a number or DEF name";
            options.viewpoint = std::string(value);
        } else if (name == "--def") {
            options.def = std::string(value);
        } else if (name == "--add") {
            options.add = true;
        } else if (name == "--in-place") {
            options.inPlace = true;
        } else if (name == "--break-links") {
            options.breakLinks = true;
        } else if (name == "--json") {
            options.json = true;
        } else if (name == "--tour") {
            options.tour = true;
        } else if (name == "--add-tour") {
            if (value.empty()) return "--add-tour needs a file of key cameras";
            options.addTour = std::string(value);
        } else if (name == "--duration") {
            error = ReadDuration(value, options);
        } else if (name == "--loop") {
            options.loop = true;
        } else if (name == "--even-time") {
            options.evenTime = true;
        } else if (name == "--bind") {
            options.bind = true;
        } else if (name == "--jobs") {
            int jobs = 0;
            // jobs is stored only when it reads cleanly; with no --jobs, the option stays empty
            // for the batch's own choice of threads.
            error = ReadWholeNumber(name, value, 1, 256, jobs);
            if (error.empty()) options.jobs = jobs;
        } else if (name == "--fov") {
            error = ReadFieldOfView(value, options.fieldOfView);
            // The text of the last --fov is kept, since the message after the --digits check
            // quotes it as typed.
            fieldOfViewText = value;
        } else if (name == "--description") {
            error = ReadDescription(value, options.description);
        } else if (name == "--ortho" || name == "--near" || name == "--far") {
            // One reader serves all three options; the conditional then picks which optional gets
            // the distance.
            double distance = 0;
            error = ReadPositiveNumber(name, value, distance);
            (name == "--ortho" ? options.ortho : name == "--near" ? options.nearDistance : options.farDistance) =
                distance;
        } else if (name == "--aspect") {
            double aspect = 0;
            error = ReadAspect(value, aspect);
            options.aspect = aspect;
        } else if (name == "--view-all") {
            options.viewAll = true;
        } else if (name == "--web" || name == "--serve") {
            if (value.empty()) return std::string(name) + " needs a folder";
            (name == "--web" ? options.web : options.serve) = std::string(value);
        } else if (name == "--size") {
            // sizeGiven is passed to CheckWebCombination, which refuses --size with --serve.
            sizeGiven = true;
            if (!ReadPictureSize(value, options.width, options.height)) {
                return "--size: expected WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxPictureSide) + ", got '" +
                       Printable(value) + "'";
            }
        } else if (name == "--title") {
            if (const std::string problem = OneLineTextProblem(value); !problem.empty()) return "--title: " + problem;
            options.title = std::string(value);
        } else if (name == "--transitions") {
            options.transitions = true;
        } else if (name == "--force") {
            options.force = true;
        } else if (name == "--port") {
            // Only 1 to 65535 are taken, so the web check's test of port != 0 cannot be met by a
            // typed 0.
            error = ReadWholeNumber(name, value, 1, 65535, options.port);
        }
        // The renderer's options are the renderer's to read; out of its modes they are refused below.
        if (!error.empty()) return error;
    }
    // The command line's own error is returned only after every option's value has read cleanly,
    // so a bad value is named first.
    if (!line.error.empty()) return line.error;
    // Later assignments override earlier ones, so --serve wins over --web, --tour, --scene and
    // --batch; CheckCombination then refuses most such mixes.
    if (batch) options.mode = CCliOptions::Mode::kBatch;
    if (options.scene) options.mode = CCliOptions::Mode::kScene;
    if (options.tour) options.mode = CCliOptions::Mode::kTour;
    if (options.web) options.mode = CCliOptions::Mode::kWeb;
    if (options.serve) options.mode = CCliOptions::Mode::kServe;
    // Checked once --digits, which may come after --fov, is known.
    if (options.fieldOfView) {
        // With --digits 2, --fov 0.004 is refused here; the message names the fewest --digits that
        // keep it inside.
        const std::string error = FieldOfViewProblem(fieldOfViewText, *options.fieldOfView, options.decimals);
        if (!error.empty()) return error;
    }
    // Runs after the mode is set, which CheckViewOptions reads to refuse the single-camera options
    // in a batch.
    if (std::string problem = CheckCombination(options, batch, sizeGiven); !problem.empty()) return problem;
    // What the checks above do not name: the renderer's options without a picture, say.
    return line.OptionOutOfMode();
}
