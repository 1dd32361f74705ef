// Aiming and adding: the fields a Viewpoint gets for a world camera, the bytes that change (and
// the ones that do not), and what is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "calc/calc_core.h"
#include "scene/edit/aim.h"
#include "scene/model/listing.h"
#include "scene/edit/viewpoint_edits.h"
#include "tests/scene/scene_test_support.h"

namespace {

struct CRewrite {
    int status = -1;
    std::string error;
    std::string text;
    std::vector<std::string> warnings;
};

CRewrite Aim(const std::string& text, const std::string& selector, const CCameraTexts& camera,
             const CAimOptions& options = {}) {
    const CSceneModel model = LoadText(text);
    CViewpointChange change;
    CRewrite out;
    out.status = PlanAim(model, selector, camera, options, &change, &out.error);
    if (out.status == 0) out.text = Applied(text, ViewpointEdits(model, change));
    out.warnings = change.warnings;
    return out;
}

CRewrite Add(const std::string& text, const CCameraTexts& camera, const CAimOptions& options = {}) {
    const CSceneModel model = LoadText(text, options.def);
    CViewpointChange change;
    CRewrite out;
    out.status = PlanAdd(model, camera, options, &change, &out.error);
    if (out.status == 0) out.text = Applied(text, ViewpointEdits(model, change));
    return out;
}

// What ovix-cli --digits prints for the camera: "Viewpoint { position ... }".
std::string CalculatorLine(const CCameraTexts& camera, int decimals) {
    CCalcCore calc;
    calc.m_nDecimals = decimals;
    calc.m_bPrecise = true;
    calc.m_strPosition = camera.position;
    calc.m_strTarget = camera.target;
    calc.m_strUp = camera.up;
    calc.ComputeOrientation();
    // In a file a zero is never "-0", as one that rounds to zero at few decimals would print.
    std::string line = "position " + calc.m_strPosition + " orientation " + calc.m_strOrientation;
    for (std::size_t at = line.find(" -0"); at != std::string::npos; at = line.find(" -0", at + 1)) {
        const std::size_t end = std::min(line.find(' ', at + 1), line.size());
        if (line.find_first_not_of("-0.", at + 1) >= end) line.erase(at + 1, 1);
    }
    return line;
}

TEST(Aim, WithDigitsAndNoTransformTheFieldsAreTheCalculatorsOwnText) {
    const CCameraTexts cameras[] = {
        {"0 0 10", "0 0 0", "0 1 0"}, {"3 3 6", "-7 -4 5", "1 2 0"}, {"0 5 0", "0 0 0", "0 0 -1"},
        {"0 0 -10", "0 0 0", "0 -1 0"}, {"1e3 -2.5 7", "0.125 2.675 0", "0 1 0"}};
    for (const CCameraTexts& camera : cameras) {
        for (const int decimals : {2, 0, 6, 17}) {
            CAimOptions options;
            options.decimals = decimals;
            options.precise = true;
            const CRewrite r = Aim("#VRML V2.0 utf8\nViewpoint {}\n", "1", camera, options);
            ASSERT_EQ(r.status, 0) << r.error;
            EXPECT_EQ(r.text, "#VRML V2.0 utf8\nViewpoint { " + CalculatorLine(camera, decimals) + " }\n")
                << camera.position << " / " << decimals;
        }
    }
}

TEST(Aim, OnlyTheChangedFieldsBytesChange) {
    // Present fields are replaced where they stand, spelled as they were around them; absent ones
    // go after the brace; CRLF, comments and the other Viewpoint stay byte for byte.
    CAimOptions options;
    options.fieldOfView = 0.9;
    options.description = "Up \"high\" \\";
    const CRewrite r = Aim(ReadFixture("hall.wrl"), "Entrance", {"0 5 0", "0 0 0", "0 0 -1"}, options);
    ASSERT_EQ(r.status, 0) << r.error;
    std::string expected = ReadFixture("hall.wrl");
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = expected.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        expected.replace(at, from.size(), to);
    };
    replace("DEF Entrance Viewpoint {\n", "DEF Entrance Viewpoint { fieldOfView 0.90\n");
    replace("position 0 1.6 10   # eye", "position 0 5 0   # eye");
    replace("orientation 0 1 0 0", "orientation -1 0 0 1.570796");
    replace("\"Main \\\"entrance\\\"\"", "\"Up \\\"high\\\" \\\\\"");
    EXPECT_EQ(r.text, expected);

    // A space after the inserted fields only where nothing stood between the brace and the next text.
    const CCameraTexts front{"0 0 10", "0 0 0", "0 1 0"};
    EXPECT_EQ(Aim("#VRML V2.0 utf8\nViewpoint {position 1 2 3}", "1", front).text,
              "#VRML V2.0 utf8\nViewpoint { orientation 1 0 0 0 position 0 0 10}");
    EXPECT_EQ(Aim("#VRML V2.0 utf8\nViewpoint { }", "1", front).text,
              "#VRML V2.0 utf8\nViewpoint { position 0 0 10 orientation 1 0 0 0 }");
    const CRewrite crlf = Aim(ReadFixture("absent_crlf.wrl"), "1", {"0 0 10", "0 0 0", "0 1 0"});
    EXPECT_EQ(crlf.text, "#VRML V2.0 utf8\r\n# CRLF line ends, a Viewpoint with no fields\r\n"
                         "Viewpoint { position 0 0 10 orientation 1 0 0 0 }\r\nGroup { children [] }\r\n");
}

// The world camera the listing computes for the rewritten scene, in full precision.
nlohmann::json WorldOf(const std::string& text, std::size_t index) {
    std::string json;
    AppendListing(LoadText(text), {true, {}}, json);
    std::size_t at = 0;
    for (std::size_t i = 0; i < index; ++i) at = json.find('\n', at) + 1;
    return nlohmann::json::parse(json.substr(at, json.find('\n', at) - at))["world"];
}

TEST(Aim, ThroughTransformsTheCameraStandsAndLooksWhereAskedInTheWorld) {
    struct CCase {
        const char* selector;
        CCameraTexts camera;
        std::size_t index;
    } cases[] = {
        {"Inner", {"1 2 3", "-4 0.5 2", "0 1 0"}, 0},
        {"Inner", {"20 0 1", "20 0 -5", "1 1 0"}, 0},
        {"Mounted", {"0 1 -3", "0 0 0", "0 1 0"}, 1},  // not USEd elsewhere in this copy
    };
    std::string rig = ReadFixture("proto_use.wrl");
    rig.erase(rig.find("Transform { translation 3 0 0 children USE Rig }\n"), 49);
    for (const CCase& c : cases) {
        const std::string scene = std::string(c.selector) == "Mounted" ? rig : ReadFixture("nested.wrl");
        CAimOptions options;
        options.decimals = 12;
        options.precise = true;
        const CRewrite r = Aim(scene, c.selector, c.camera, options);
        ASSERT_EQ(r.status, 0) << r.error;
        const nlohmann::json world = WorldOf(r.text, c.index);
        CVector3 p, t, u;
        p.Parse(c.camera.position);
        t.Parse(c.camera.target);
        u.Parse(c.camera.up);
        const CVector3 view = t.Subtract(p).Normalized();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(world["position"][i].get<double>(), (&p.x)[i], 1e-9) << c.camera.position;
            EXPECT_NEAR(world["direction"][i].get<double>(), (&view.x)[i], 1e-9) << c.camera.position;
        }
        // Up: at right angles to the view, on the side of the requested up.
        const CVector3 up(world["up"][0].get<double>(), world["up"][1].get<double>(), world["up"][2].get<double>());
        const CVector3 wanted = u.Subtract(view.Scale(u.Dot(view))).Normalized();
        EXPECT_NEAR(up.Dot(wanted), 1.0, 1e-9) << c.camera.position;
    }
}

TEST(Aim, RefusesWhatNoFieldsCanSay) {
    struct CCase {
        const char* fixture;
        const char* selector;
        const char* error;
    } cases[] = {
        {"nested.wrl", "Squashed", "Viewpoint Squashed (line 16) is under a non-uniform or mirroring scale: no orientation can aim it there"},
        {"proto_use.wrl", "Mounted", "Viewpoint Mounted (line 7) is USEd in places that disagree (lines 7 and 9): one set of fields cannot aim it in both"},
        {"proto_use.wrl", "1", "Viewpoint 1 (line 3) is inside a PROTO body: it has no place in the world of its own to aim"},
        {"proto_use.wrl", "6", "Viewpoint 6 (line 12) cannot be aimed: it is under a Billboard (at 12:1), which turns it with the viewer: it has no fixed world frame"},
        {"proto_use.wrl", "7", "there is no Viewpoint 7 (the scene lists 6)"},
        {"proto_use.wrl", "0", "there is no Viewpoint 0 (the scene lists 6)"},
        {"proto_use.wrl", "Nobody", "no Viewpoint is named Nobody"},
    };
    for (const CCase& c : cases) {
        const CRewrite r = Aim(ReadFixture(c.fixture), c.selector, {"1 1 1", "0 0 0", "0 1 0"});
        EXPECT_EQ(r.status, 1) << c.selector;
        EXPECT_EQ(r.error, c.error);
    }
    // A USEd Viewpoint whose places agree is aimed once for all of them.
    EXPECT_EQ(Aim(ReadFixture("proto_use.wrl"), "Twice", {"1 1 1", "0 0 0", "0 1 0"}).status, 0);
    // A mirror is no rotation either.
    EXPECT_EQ(Aim("#VRML V2.0 utf8\nTransform { scale -1 1 1 children Viewpoint {} }", "1",
                  {"1 1 1", "0 0 0", "0 1 0"}).status, 1);
    CAimOptions center;
    center.centerOfRotation = true;
    EXPECT_EQ(Aim(ReadFixture("hall.wrl"), "1", {"1 1 1", "0 0 0", "0 1 0"}, center).error,
              "--center-of-rotation: a VRML97 Viewpoint has no centerOfRotation");
    EXPECT_EQ(Aim(ReadFixture("hall.wrl"), "1", {"1 1", "0 0 0", "0 1 0"}).error, "position: expected three numbers");
}

TEST(Aim, CenterOfRotationIsTheTargetInTheViewpointsOwnCoordinates) {
    CAimOptions options;
    options.centerOfRotation = true;
    const CRewrite r = Aim(ReadFixture("hall.x3dv"), "Top", {"0 12 0", "1 2 0", "1 0 0"}, options);
    ASSERT_EQ(r.status, 0) << r.error;
    // translation 0 2 0 around it: the target 1 2 0 is 1 0 0 inside.
    EXPECT_NE(r.text.find("centerOfRotation 1 0 0 }"), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("DEF Top Viewpoint { position 0 10 0 orientation "), std::string::npos) << r.text;
}

// X3D XML in the charset it declares: Latin-1 bytes read as their characters, and what is
// written is what the charset holds, a character reference beyond it.
TEST(Aim, XmlKeepsItsDeclaredEncoding) {
    struct Case {
        const char* encoding;
        std::string before;  // the description as the file has it
        std::string read;    // as listed, UTF-8
        std::string written; // "Caf\u00e9 \u2615" as the file then has it
    };
    const Case cases[] = {
        {"UTF-8", "Caf\xC3\xA9", "Caf\xC3\xA9", "Caf\xC3\xA9 \xE2\x98\x95"},
        {"ISO-8859-1", "Caf\xE9", "Caf\xC3\xA9", "Caf\xE9 &#9749;"},
        {"US-ASCII", "Caf&#233;", "Caf\xC3\xA9", "Caf&#233; &#9749;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        const std::string head = std::string("<?xml version='1.0' encoding='") + c.encoding + "'?>\n<X3D><Scene>\n";
        const std::string text = head + "<Viewpoint description='" + c.before + "'/>\n</Scene></X3D>\n";
        const CSceneModel model = LoadText(text);
        ASSERT_EQ(model.places.size(), 1u);
        EXPECT_EQ(DescriptionText(model.nodes[0].description, model.encoding, model.xmlCharset), c.read);
        CAimOptions options;
        options.description = "Caf\xC3\xA9 \xE2\x98\x95";
        const CRewrite r = Aim(text, "1", {"0 0 5", "0 0 0", "0 1 0"}, options);
        ASSERT_EQ(r.status, 0) << r.error;
        EXPECT_NE(r.text.find("description='" + c.written + "'"), std::string::npos) << r.text;
        const CSceneModel back = LoadText(r.text);
        EXPECT_EQ(DescriptionText(back.nodes[0].description, back.encoding, back.xmlCharset), *options.description);
    }
    // UTF-16 is read as the characters it holds, each byte order, with a mark or without.
    const auto utf16 = [](std::string_view utf8, bool big, bool bom) {
        std::string out = bom ? (big ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (char c : utf8) out += big ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    for (const bool big : {false, true}) {
        for (const bool bom : {false, true}) {
            SCOPED_TRACE(std::string(big ? "UTF-16BE" : "UTF-16LE") + (bom ? " with its mark" : ""));
            const CSceneModel model = LoadText(utf16("<?xml version='1.0' encoding='UTF-16'?>\n<X3D><Scene>"
                                                     "<Viewpoint DEF='A' description='Hall'/></Scene></X3D>\n",
                                                     big, bom));
            ASSERT_EQ(model.places.size(), 1u);
            EXPECT_EQ(DescriptionText(model.nodes[0].description, model.encoding, model.xmlCharset), "Hall");
        }
    }
}

// LF, CRLF and the lone CR of classic Mac files are each a line end, for the line numbers and
// for what is added; the chunks of 7 bytes cut CRLF in two.
TEST(Add, TakesTheFilesOwnLineEnds) {
    for (const std::string eol : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(eol == "\r" ? "CR" : eol == "\n" ? "LF" : "CRLF");
        const std::string head = "#VRML V2.0 utf8" + eol + "# the hall" + eol + "DEF A Viewpoint { position 0 0 10 }";
        const std::string tail = eol + "Shape { geometry Box { } }" + eol;
        const CSceneModel model = LoadText(head + tail);
        ASSERT_EQ(model.places.size(), 1u);
        EXPECT_EQ(model.nodes[static_cast<std::size_t>(model.places[0].node)].at.line, 3);
        const CRewrite r = Add(head + tail, {"0 0 5", "0 0 0", "0 1 0"});
        ASSERT_EQ(r.status, 0) << r.error;
        const std::size_t node = head.size() + eol.size();
        ASSERT_TRUE(r.text.starts_with(head + eol + "Viewpoint { position 0 0 5 ")) << r.text;
        EXPECT_EQ(r.text.substr(r.text.find('}', node) + 1), tail);
    }
}

TEST(Add, GoesAfterTheLastTopLevelViewpointOrAtTheStartOfTheScene) {
    CAimOptions named;
    named.def = "Side";
    named.description = "side";
    const std::string line = "Viewpoint { position 5 0 0 orientation 0 1 0 1.570796 }";
    struct CCase {
        std::string scene;
        std::string expected;
    } cases[] = {
        // After the last top-level one, not the one inside the Transform, in the file's line ends.
        {"#VRML V2.0 utf8\r\nViewpoint {}\r\nTransform { children Viewpoint {} }\r\n",
         "#VRML V2.0 utf8\r\nViewpoint {}\r\n" + line + "\r\nTransform { children Viewpoint {} }\r\n"},
        // None: right after the header line.
        {"#VRML V2.0 utf8\n# notes\nGroup {}\n", "#VRML V2.0 utf8\n" + line + "\n# notes\nGroup {}\n"},
        // After the X3D statements, on a line of its own.
        {"#X3D V3.3 utf8\nPROFILE Interchange\nMETA \"a\" \"b\" # c\nGroup {}\n",
         "#X3D V3.3 utf8\nPROFILE Interchange\nMETA \"a\" \"b\" # c\n" + line + "\nGroup {}\n"},
        {"#X3D V3.3 utf8\nPROFILE Interchange", "#X3D V3.3 utf8\nPROFILE Interchange\n" + line},
    };
    for (const CCase& c : cases) {
        const CRewrite r = Add(c.scene, {"5 0 0", "0 0 0", "0 1 0"});
        ASSERT_EQ(r.status, 0) << r.error;
        EXPECT_EQ(r.text, c.expected);
    }
    const CRewrite r = Add("#VRML V2.0 utf8\nViewpoint {}", {"5 0 0", "0 0 0", "0 1 0"}, named);
    EXPECT_EQ(r.text, "#VRML V2.0 utf8\nViewpoint {}\nDEF Side Viewpoint { position 5 0 0 orientation 0 1 0 1.570796 description \"side\" }");

    // A name that is taken, or that is no name, is refused.
    EXPECT_EQ(Add("#VRML V2.0 utf8\nDEF Side Group {}", {"5 0 0", "0 0 0", "0 1 0"}, named).error,
              "--def: the scene already has a node named Side");
    // The same check as a batch line's DEF: invalid UTF-8 and U+0085 (a line break) too.
    const std::pair<const char*, const char*> badNames[] = {
        {"two words", "--def: 'two words' is not a VRML/X3D name: ' ' cannot be in it (a name is a letter or "
                      "'_', then letters, digits, '_' and '-')"},
        {"\xff\xfe", "--def: name '\xff\xfe': not valid UTF-8"},
        {"a\xc2\x85", "--def: name 'a\\xc2\\x85': a line break does not fit on the one output line"},
    };
    for (const auto& [name, error] : badNames) {
        CAimOptions bad;
        bad.def = name;
        EXPECT_EQ(Add("#VRML V2.0 utf8\n", {"5 0 0", "0 0 0", "0 1 0"}, bad).error, error);
    }

    // XML with no Scene to put it in: refused rather than written before the XML declaration.
    for (const char* scene : {"<?xml version='1.0'?>\n<X3D><Scene/></X3D>\n", "<?xml version='1.0'?>\n<X3D><head/></X3D>\n"}) {
        const CRewrite none = Add(scene, {"5 0 0", "0 0 0", "0 1 0"});
        EXPECT_EQ(none.status, 1);
        EXPECT_EQ(none.error, "the scene has no place for a new Viewpoint (no Scene element, or an empty one: <Scene/>)");
    }
}

// How far the rewritten Viewpoint's world camera is from the one asked for: its position, and its
// direction and up as unit vectors (the up made square to the view).
struct CMiss {
    double position = 0, direction = 0, up = 0;
};
CMiss MissOf(const std::string& text, std::size_t index, const CCameraTexts& camera) {
    const nlohmann::json world = WorldOf(text, index);
    const auto vector = [](const nlohmann::json& v) {
        return CVector3(v[0].get<double>(), v[1].get<double>(), v[2].get<double>());
    };
    CVector3 p, t, u;
    p.Parse(camera.position);
    t.Parse(camera.target);
    u.Parse(camera.up);
    const CVector3 view = t.Subtract(p).Normalized();
    const CVector3 up = u.Subtract(view.Scale(u.Dot(view))).Normalized();
    return {vector(world["position"]).Subtract(p).Length(), vector(world["direction"]).Subtract(view).Length(),
            vector(world["up"]).Subtract(up).Length()};
}

TEST(Aim, WithoutDigitsEachNumberKeepsItsTypedDecimalsAndTheAimItsPrecision) {
    struct CCase {
        CCameraTexts camera;
        const char* position;  // as written into the file
    } cases[] = {
        {{"0 0.135 0.15", "0 0 0", "0 1 0"}, "0 0.135 0.15"},
        {{"5 1.6 -12", "0 1 -20", "0 1 0"}, "5 1.60 -12"},
        {{"-0 2.5e-4 1e2", "1 1 1", "0 0 1"}, "0 0.00025 100"},
        {{"0.1234567891 3 4", "0 0 0", "0 1 0"}, "0.1234567891 3 4"},
        {{"0 0 -10", "0 0 0", "0 -1 0"}, "0 0 -10"},
    };
    for (const CCase& c : cases) {
        const CRewrite r = Aim("#VRML V2.0 utf8\nViewpoint { position 9 9 9 }\n", "1", c.camera);
        ASSERT_EQ(r.status, 0) << r.error;
        EXPECT_NE(r.text.find(std::string("position ") + c.position + " }"), std::string::npos) << r.text;
        EXPECT_EQ(r.text.find("-0 "), std::string::npos) << r.text;
        const CMiss miss = MissOf(r.text, 0, c.camera);
        EXPECT_LT(miss.direction, 1e-6) << r.text;
        EXPECT_LT(miss.up, 1e-6) << r.text;
    }
    // Through Transforms: the position typed within 1e-6 of its size in the world, and the local
    // text no longer than that needs (a frame only moved keeps the typed digits).
    const struct {
        std::string scene, selector;
        CCameraTexts camera;
        const char* position;  // the local text, where it is known
    } framed[] = {
        {ReadFixture("nested.wrl"), "Inner", {"1 2 3", "-4 0.5 2", "0 1 0"}, nullptr},
        // A Z-up export turned upright, as every exporter of such a tool writes it.
        {"#VRML V2.0 utf8\nTransform { rotation 1 0 0 -1.5708 children Transform { translation 7.48 -6.51 5.34 "
         "rotation 0.77 0.34 0.29 1.35 children DEF Camera Viewpoint { position 0 0 0 } } }\n",
         "Camera", {"-5 4 -5", "0 0 0", "0 1 0"}, nullptr},
        {"#VRML V2.0 utf8\nTransform { translation 1 2 3 children DEF Moved Viewpoint { } }\n", "Moved",
         {"-5 4 -5", "0 0 0", "0 1 0"}, "-6 2 -8"},
    };
    for (const auto& c : framed) {
        const CRewrite r = Aim(c.scene, c.selector, c.camera);
        ASSERT_EQ(r.status, 0) << r.error;
        CVector3 typed;
        typed.Parse(c.camera.position);
        const CMiss miss = MissOf(r.text, 0, c.camera);
        EXPECT_LE(miss.position, 1e-6 * typed.Length()) << r.text;
        EXPECT_LT(miss.direction, 1e-6) << r.text;
        EXPECT_LT(miss.up, 1e-6) << r.text;
        if (c.position) EXPECT_NE(r.text.find(std::string("position ") + c.position + " "), std::string::npos) << r.text;
    }
}

TEST(Aim, AScaleUniformToWithin1e5IsAimedAsUniformWithOneWarning) {
    struct CCase {
        const char* scale;
        bool aimed;
        bool warned;
    } cases[] = {
        {"15.599998 15.600000 15.599999", true, true},
        {"1 1 1.0000001", true, true},
        {"2 2 2", true, false},
        {"1 1 1.00002", false, false},
        {"1 3 1", false, false},
        {"-1 -1 -1", false, false},
    };
    const CCameraTexts camera{"3 2 8", "0 0.5 -1", "0 1 0"};
    for (const CCase& c : cases) {
        const std::string scene = std::string("#VRML V2.0 utf8\nTransform { rotation 0 1 0 0.7 scale ") + c.scale +
                                  " children Viewpoint {} }\n";
        const CRewrite r = Aim(scene, "1", camera);
        EXPECT_EQ(r.status, c.aimed ? 0 : 1) << c.scale << ": " << r.error;
        if (!c.aimed) {
            EXPECT_EQ(r.error, "Viewpoint 1 (line 2) is under a non-uniform or mirroring scale: no orientation can aim it there");
            continue;
        }
        ASSERT_EQ(r.warnings.size(), c.warned ? 1u : 0u) << c.scale;
        if (c.warned) {
            EXPECT_EQ(r.warnings[0].rfind("Viewpoint 1 (line 2) is under a scale uniform only to within ", 0), 0u) << r.warnings[0];
        }
        // Off by what the scale is off, no more.
        const CMiss miss = MissOf(r.text, 0, camera);
        EXPECT_LT(miss.position, 0.01) << c.scale;
        EXPECT_LT(miss.direction, 2e-5) << c.scale;
        EXPECT_LT(miss.up, 2e-5) << c.scale;
    }
}

}  // namespace
