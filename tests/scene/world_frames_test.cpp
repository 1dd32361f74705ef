// World frames beyond Transform: PROTO instances placing a node field's Viewpoints through their
// body, X3D's other transforming groups, UNIT statements, and the places where no frame is known.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "scene/edit/aim.h"
#include "scene/model/listing.h"
#include "scene/edit/viewpoint_edits.h"
#include "tests/scene/scene_test_support.h"

namespace {

// Loads the text, lists it as JSON and parses only the text before the first newline, so every
// check in this file looks at the first listed entry alone.
nlohmann::json FirstEntry(const std::string& text) {
    const CSceneModel model = LoadText(text);
    CListingOptions options;
    options.json = true;
    std::string out;
    AppendListing(model, options, out);
    return nlohmann::json::parse(out.substr(0, out.find('\n')));
}

// Compares world position, direction and up, component by component, within 1e-9; a failed ASSERT
// here returns from this helper only, so the calling loop still goes on to its next case.
void ExpectSameWorld(const nlohmann::json& a, const nlohmann::json& b, const std::string& what) {
    ASSERT_TRUE(a["world"].is_object()) << what << ": " << a;
    ASSERT_TRUE(b["world"].is_object()) << what << ": " << b;
    for (const char* key : {"position", "direction", "up"}) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(a["world"][key][i].get<double>(), b["world"][key][i].get<double>(), 1e-9)
                << what << " " << key << "\n" << a << "\n" << b;
        }
    }
}

const char* const kVrml = "#VRML V2.0 utf8\n";
// Leaves Scene and X3D open; each case appends its nodes and then the closing tags.
const char* const kXml = "<X3D profile='Full' version='3.3'><Scene>\n";

// Each case pairs a scene that places a Viewpoint through an instance or an X3D group with
// hand-written nested Transforms that should give the same world camera.
TEST(WorldFrames, AnInstanceOrAnX3dGroupPlacesItsViewpointAsTheTransformsItStandsFor) {
    // The body puts `where` and `turn` on the outer Transform and routes `kids` into an inner
    // Transform with rotation 1 0 0 0.3 and scale 2, so a Viewpoint given as kids is placed
    // through both.
    const std::string stand =
        "PROTO Stand [ field MFNode kids [] field SFVec3f where 0 0 0 field SFRotation turn 0 1 0 0.6 ] {\n"
        "  Transform { translation IS where rotation IS turn\n"
        "    children Transform { rotation 1 0 0 0.3 scale 2 2 2 children IS kids } } }\n";
    // The XML declaration has no `turn` field, so its rotation 0 1 0 0.5 is fixed in the body, and
    // its inner scale is 0.5.
    const std::string xmlStand =
        "<ProtoDeclare name='Stand'><ProtoInterface><field accessType='initializeOnly' name='kids' type='MFNode'/>"
        "<field accessType='initializeOnly' name='where' type='SFVec3f' value='0 0 0'/></ProtoInterface>"
        "<ProtoBody><Transform rotation='0 1 0 0.5'><IS><connect nodeField='translation' protoField='where'/></IS>"
        "<Transform scale='0.5 0.5 0.5'><IS><connect nodeField='children' protoField='kids'/></IS></Transform>"
        "</Transform></ProtoBody></ProtoDeclare>\n";
    // In the expansions, the classic instance's `turn` left as declared appears as rotation 0 1 0
    // 0.6, CADAssembly and HAnimSegment add no Transform, and the HAnimJoint's center is kept as a
    // Transform center.
    struct CCase {
        std::string what, placed, expanded;
    } cases[] = {
        // The instance's value given after its nodes, and a default left as declared.
        {"instance", std::string(kVrml) + stand +
                         "Transform { translation 3 -2 7 children Stand { kids Viewpoint { position 1 2 12 } "
                         "where 4 0 -2 } }",
         std::string(kVrml) + "Transform { translation 3 -2 7 children Transform { translation 4 0 -2 rotation "
                              "0 1 0 0.6 children Transform { rotation 1 0 0 0.3 scale 2 2 2 children "
                              "Viewpoint { position 1 2 12 } } } }"},
        {"XML instance", std::string(kXml) + xmlStand +
                             "<ProtoInstance name='Stand'><fieldValue name='where' value='-3 1 2'/><fieldValue "
                             "name='kids'><Viewpoint position='0 1 8'/></fieldValue></ProtoInstance></Scene></X3D>",
         std::string(kXml) + "<Transform translation='-3 1 2' rotation='0 1 0 0.5'><Transform scale='0.5 0.5 0.5'>"
                             "<Viewpoint position='0 1 8'/></Transform></Transform></Scene></X3D>"},
        {"CADPart", std::string(kXml) + "<CADAssembly><CADPart translation='2 0 -3' rotation='0 1 0 0.7' "
                                        "scale='1.5 1.5 1.5'><Viewpoint position='0 0 6'/></CADPart></CADAssembly>"
                                        "</Scene></X3D>",
         std::string(kXml) + "<Transform translation='2 0 -3' rotation='0 1 0 0.7' scale='1.5 1.5 1.5'>"
                             "<Viewpoint position='0 0 6'/></Transform></Scene></X3D>"},
        {"HAnim", std::string(kXml) + "<HAnimHumanoid translation='0 0.5 -4' rotation='0 1 0 -0.6'><HAnimJoint "
                                      "containerField='skeleton' center='0 1 0' rotation='1 0 0 0.3'><HAnimSegment>"
                                      "<HAnimSite translation='0 1.5 0.2'><Viewpoint position='0 0 5'/></HAnimSite>"
                                      "</HAnimSegment></HAnimJoint></HAnimHumanoid></Scene></X3D>",
         std::string(kXml) + "<Transform translation='0 0.5 -4' rotation='0 1 0 -0.6'><Transform center='0 1 0' "
                             "rotation='1 0 0 0.3'><Transform translation='0 1.5 0.2'><Viewpoint position='0 0 5'/>"
                             "</Transform></Transform></Transform></Scene></X3D>"},
    };
    // Both sides go through the same listing code, so each case checks equivalence rather than
    // fixed world numbers.
    for (const CCase& c : cases) ExpectSameWorld(FirstEntry(c.placed), FirstEntry(c.expanded), c.what);
}

// Each scene holds one Viewpoint with no derivable world frame; the JSON world must be null, and
// both the text listing and a refused aim must carry the same reason.
TEST(WorldFrames, WhereNoFrameIsKnownTheListingSaysWhyAndAimingIsRefused) {
    struct CCase {
        std::string scene, why;
    } cases[] = {
        {"PROTO Empty [ field MFNode kids [] ] { Group { } }\nEmpty { kids Viewpoint { } }",
         "field kids of an instance of Empty, which reaches no node in the PROTO's body"},
        {"PROTO Both [ field MFNode kids [] ] { Group { children [ Transform { children IS kids }\n"
         "Transform { children IS kids } ] } }\nBoth { kids Viewpoint { } }",
         "reaches 2 nodes in the PROTO's body (at 2:70 and 3:13)"},
        {"PROTO Pass [ field MFNode kids [] ] { Script { field MFNode n IS kids } }\nPass { kids Viewpoint { } }",
         "held by a Script (at 2:39), which does not place it in the scene"},
        {"EXTERNPROTO Far [ field MFNode kids ] \"far.wrl#Far\"\nFar { kids Viewpoint { } }",
         "an EXTERNPROTO whose body is in another file (far.wrl#Far)"},
        {"Script { field SFNode held Viewpoint { } }", "held by a Script (at 2:1)"},
        {"Transform { children Billboard { children Viewpoint { } } }", "under a Billboard (at 2:22)"},
        {"Transform { translation 0 0 1 children ScreenGroup { children Viewpoint { } } }",
         "under a ScreenGroup (at 2:40), which places it on the screen"},
    };
    for (const CCase& c : cases) {
        const std::string text = "#X3D V3.3 utf8\n" + c.scene + "\n";
        const nlohmann::json entry = FirstEntry(text);
        EXPECT_TRUE(entry["world"].is_null()) << c.scene;
        const CSceneModel model = LoadText(text);
        std::string listed;
        // Empty options give the text listing, which must hold the general prefix and the case's
        // reason.
        AppendListing(model, {}, listed);
        EXPECT_NE(listed.find("no world frame: "), std::string::npos) << listed;
        EXPECT_NE(listed.find(c.why), std::string::npos) << listed;
        CViewpointChange change;
        std::string error;
        // PlanAim returns 1 when it refuses and writes the reason into error; the same call
        // returns 0 in the units test below.
        EXPECT_EQ(PlanAim(model, "1", {"0 0 5", "0 0 0", "0 1 0"}, {}, &change, &error), 1) << c.scene;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

// A Viewpoint in degrees and centimetres, and the same in radians and metres.
const char* const kDegreeClassic =
    "#X3D V3.3 utf8\nUNIT angle degree 0.017453292519943295\nUNIT length centimetre 0.01\n"
    "Transform { rotation 0 1 0 90 translation 0 0 -1000 center 0 0 100 children Viewpoint {\n"
    "  position 0 160 1000 orientation 1 0 0 -10 fieldOfView 50 } }\n";
// The XML form declares the same two units as head `unit` elements with the same conversion
// factors.
const char* const kDegreeXml =
    "<X3D version='3.3'><head><unit category='angle' name='degree' conversionFactor='0.017453292519943295'/>"
    "<unit category='length' name='centimetre' conversionFactor='0.01'/></head><Scene>"
    "<Transform rotation='0 1 0 90' translation='0 0 -1000' center='0 0 100'><Viewpoint position='0 160 1000' "
    "orientation='1 0 0 -10' fieldOfView='50'/></Transform></Scene></X3D>";
// The same scene converted by hand: 1000 cm is 10, 100 cm is 1, 160 cm is 1.6, 90 degrees is pi/2,
// -10 degrees is -0.1745… and 50 degrees is 0.8726646259971648.
const char* const kRadianClassic =
    "#X3D V3.3 utf8\nTransform { rotation 0 1 0 1.5707963267948966 translation 0 0 -10 center 0 0 1 children "
    "Viewpoint { position 0 1.6 10 orientation 1 0 0 -0.17453292519943295 fieldOfView 0.8726646259971648 } }\n";

TEST(WorldFrames, UnitsAreReadAsDeclaredAndWrittenBackInThem) {
    // The reference entry, already in radians and metres, that both unit-declaring files must
    // match in world frame.
    const nlohmann::json base = FirstEntry(kRadianClassic);
    for (const char* text : {kDegreeClassic, kDegreeXml}) {
        const nlohmann::json entry = FirstEntry(text);
        ExpectSameWorld(entry, base, text);
        // Scripts get radians and metres.
        EXPECT_NEAR(entry["fieldOfView"].get<double>(), 0.8726646259971648, 1e-15);
        EXPECT_NEAR(entry["position"][1].get<double>(), 1.6, 1e-15);

        // Aimed, then listed: the camera asked for, from fields in degrees and centimetres.
        CAimOptions options;
        options.decimals = 9;  // as --digits 9
        options.precise = true;
        options.fieldOfView = 0.5;
        const CSceneModel model = LoadText(text);
        CViewpointChange change;
        std::string error;
        // The position is 1 2 3 and the aimed direction runs toward 4 1 -7; the result must come
        // back in metres and radians even though the fields are written in centimetres and
        // degrees.
        ASSERT_EQ(PlanAim(model, "1", {"1 2 3", "4 1 -7", "0 1 0"}, options, &change, &error), 0) << error;
        // The edits are written into the original text and the result is listed afresh, so the
        // check covers reading the written values back through the units.
        const std::string aimed = Applied(text, ViewpointEdits(model, change));
        const nlohmann::json after = FirstEntry(aimed);
        // Direction is the normalised difference: (4-1, 1-2, -7-3) = (3, -1, -10), whose length is
        // sqrt(9+1+100) = sqrt(110).
        const double expected[3] = {3 / std::sqrt(110.0), -1 / std::sqrt(110.0), -10 / std::sqrt(110.0)};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(after["world"]["position"][i].get<double>(), (i + 1.0), 1e-7) << aimed;
            EXPECT_NEAR(after["world"]["direction"][i].get<double>(), expected[i], 1e-7) << aimed;
        }
        EXPECT_NEAR(after["fieldOfView"].get<double>(), 0.5, 1e-9) << aimed;
        // 0.5 × 180/pi = 28.6478897565…, which rounds at nine decimals to 28.647889757, so the
        // field is written back in degrees.
        EXPECT_NE(aimed.find("28.647889757"), std::string::npos) << aimed;  // 0.5 radians in degrees
    }
}

}  // namespace
