// The listing: text as people read it, JSON as scripts read it, world frames through the
// Transforms around each place.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "scene/model/listing.h"
#include "scene/model/viewpoint_pick.h"
#include "tests/scene/scene_test_support.h"

namespace {

std::string Listed(const std::string& fixture, bool json = false, std::optional<int> decimals = {}) {
    const CSceneModel model = LoadText(ReadFixture(fixture));
    CListingOptions options;
    options.json = json;
    options.decimals = decimals;
    std::string out;
    AppendListing(model, options, out);
    return out;
}

std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        out.push_back(nlohmann::json::parse(text.substr(at, end - at)));
        at = end + 1;
    }
    return out;
}

void ExpectNear(const nlohmann::json& values, std::initializer_list<double> expected) {
    ASSERT_EQ(values.size(), expected.size()) << values;
    std::size_t i = 0;
    for (const double e : expected) {
        EXPECT_NEAR(values[i++].get<double>(), e, 1e-12) << values;
    }
}

TEST(Listing, TextShowsFieldsAsWrittenAndDefaultsWhereAbsent) {
    // The comment, the WorldInfo string and the description all hold the word Viewpoint: only
    // the two nodes are listed.
    EXPECT_EQ(Listed("hall.wrl"),
              "1 Viewpoint DEF Entrance, line 5: \"Main \\\"entrance\\\"\"\n"
              "  position 0 1.6 10, orientation 0 1 0 0, fieldOfView 0.785398\n"
              "  in the world: position 0 1.60 10, direction 0 0 -1, up 0 1 0\n"
              "2 Viewpoint, line 10: \"Corner\"\n"
              "  position 4,1.6,4, orientation 0 0 1 0, fieldOfView 0.6\n"
              "  in the world: position 4 1.60 4, direction 0 0 -1, up 0 1 0\n");
    EXPECT_EQ(Listed("absent_crlf.wrl", false, 3),
              "1 Viewpoint, line 3\n"
              "  position 0 0 10, orientation 0 0 1 0, fieldOfView 0.785398\n"
              "  in the world: position 0 0 10, direction 0 0 -1, up 0 1 0\n");
}

TEST(Listing, WorldFramesGoThroughNestedRotatedScaledAndCentredTransforms) {
    const auto entries = JsonLines(Listed("nested.wrl", true));
    ASSERT_EQ(entries.size(), 2u);
    // scale 2 about centre (1 0 0), then a quarter turn about y, then translation 10 0 0.
    ExpectNear(entries[0]["world"]["position"], {20, 0, 1});
    ExpectNear(entries[0]["world"]["direction"], {-1, 0, 0});
    ExpectNear(entries[0]["world"]["up"], {0, 1, 0});
    EXPECT_EQ(entries[0]["def"], "Inner");
    EXPECT_EQ(entries[0]["line"], 10);
    EXPECT_EQ(entries[0]["description"], "inside two");
    EXPECT_EQ(entries[0]["orientation"], nlohmann::json::parse("[0,0,1,0]"));
    EXPECT_EQ(entries[0]["fieldOfView"], 0.785398);
    EXPECT_EQ(entries[1]["description"], nullptr);
    ExpectNear(entries[1]["world"]["position"], {0, 3, 5});
    // --digits rounds the computed numbers in JSON too.
    const auto rounded = JsonLines(Listed("nested.wrl", true, 0));
    EXPECT_EQ(rounded[0]["world"]["position"], nlohmann::json::parse("[20.0,0.0,1.0]"));
}

TEST(Listing, ProtoBodiesBillboardsAndUsesHaveTheirOwnEntries) {
    const auto entries = JsonLines(Listed("proto_use.wrl", true));
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0]["inProto"], true);
    EXPECT_EQ(entries[0]["world"], nullptr);
    EXPECT_EQ(entries[0]["position"], nullptr);  // "IS where"
    // The rig's Viewpoint, and again where the rig is USEd 3 to the right.
    ExpectNear(entries[1]["world"]["position"], {0, 0, 15});
    ExpectNear(entries[2]["world"]["position"], {3, 0, 15});
    EXPECT_EQ(entries[2]["def"], "Mounted");
    EXPECT_EQ(entries[2]["index"], 3);
    EXPECT_EQ(entries[5]["world"], nullptr);
    EXPECT_EQ(entries[5]["inProto"], false);

    const std::string text = Listed("proto_use.wrl");
    EXPECT_NE(text.find("3 Viewpoint DEF Mounted, line 7 (USE at 9:40): \"on the rig\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("no world frame: it is inside a PROTO body"), std::string::npos);
    EXPECT_NE(text.find("no world frame: it is under a Billboard (at 12:1)"), std::string::npos);
}

TEST(Listing, DescriptionsAreDecodedAndMadeSafe) {
    const CSceneModel model = LoadText(
        "#VRML V2.0 utf8\nViewpoint { description \"a\\\\b \\\"q\\\" \xC3\xA9 \xFF\x1b[31m\" }\n");
    std::string text, json;
    AppendListing(model, {}, text);
    AppendListing(model, {true, {}}, json);
    // Escapes undone, then what a terminal would act on (ESC, a byte that is no UTF-8) shown as \x.
    EXPECT_NE(text.find(": \"a\\\\b \\\"q\\\" \xC3\xA9 \\xff\\x1b[31m\"\n"), std::string::npos) << text;
    EXPECT_NE(json.find("\"description\":\"a\\\\b \\\"q\\\" \xC3\xA9 \xEF\xBF\xBD\\u001b[31m\""), std::string::npos) << json;
}

TEST(Listing, ShowsEachProjectionAndTheX3d4FieldsWhereWritten) {
    const CSceneModel model = LoadText(
        "#X3D V4.0 utf8\nDEF Top OrthoViewpoint { position 0 10 0 fieldOfView [ -4 -3 4 3 ] nearDistance 0.5 }\n"
        "Viewpoint { farDistance 80 viewAll TRUE }\n");
    std::string text, json;
    AppendListing(model, {}, text);
    CListingOptions options;
    options.json = true;
    AppendListing(model, options, json);
    EXPECT_EQ(text,
              "1 OrthoViewpoint DEF Top, line 2\n"
              "  position 0 10 0, orientation 0 0 1 0, fieldOfView [ -4 -3 4 3 ], nearDistance 0.5, parallel projection\n"
              "  in the world: position 0 10 0, direction 0 0 -1, up 0 1 0\n"
              "2 Viewpoint, line 3\n"
              "  position 0 0 10, orientation 0 0 1 0, fieldOfView 0.785398, farDistance 80, viewAll TRUE\n"
              "  in the world: position 0 0 10, direction 0 0 -1, up 0 1 0\n");
    const auto entries = JsonLines(json);
    EXPECT_EQ(entries[0]["projection"], "parallel");
    ExpectNear(entries[0]["fieldOfView"], {-4, -3, 4, 3});
    EXPECT_EQ(entries[0]["nearDistance"], 0.5);
    EXPECT_FALSE(entries[0].contains("farDistance"));
    EXPECT_EQ(entries[1]["projection"], "perspective");
    EXPECT_EQ(entries[1]["farDistance"], 80.0);
    EXPECT_EQ(entries[1]["viewAll"], true);
}

}  // namespace

// The Preview's texts for a Viewpoint: Target along the view at the distance to the scene's
// centre, 10 when the centre is where it stands; the fieldOfView it was written with.
TEST(Listing, PickTextsPutTheTargetAtTheCentresDistanceOrTen) {
    const CSceneModel model = LoadText(
        "#VRML V2.0 utf8\n"
        "Transform { translation 1 2 3 rotation 0 0 1 3.141592653589793\n"
        "  children DEF Down Viewpoint { position 0 0 4 orientation 1 0 0 -1.5707963267948966 fieldOfView 0.3 } }\n");
    const std::vector<CViewpointPick> picks = ViewpointPicks(model);
    ASSERT_EQ(picks.size(), 1u);
    ASSERT_TRUE(picks[0].world);
    EXPECT_DOUBLE_EQ(picks[0].fieldOfView, 0.3);
    // It stands at (1, 2, 7) looking down -y of its own, +y of the world after the half turn.
    const struct {
        CVector3 center;
        const char* target;
    } cases[] = {{{1, 2, 7}, "1 12 7"}, {{4, 6, 7}, "1 7 7"}, {{1, -3, 7}, "1 7 7"}};
    for (const auto& c : cases) {
        const CPickTexts texts = PickCameraTexts(picks[0], c.center);
        EXPECT_EQ(texts.position, "1 2 7");
        EXPECT_EQ(texts.target, c.target) << c.center.Format();
        EXPECT_EQ(texts.up, "0 0 -1");
    }
}
