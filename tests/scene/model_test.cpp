// The model builder fed events as a scanner reports them: which places a Viewpoint gets and
// which frames lie around each.
#include <gtest/gtest.h>

#include "scene/model/scene_model.h"

namespace {

// Builds a source position whose offset is line * 100 + column, so positions with columns under
// 100 keep their order by offset: At(3, 20) gives 320.
CSourcePos At(std::uint64_t line, std::uint64_t column) {
    CSourcePos pos;
    pos.line = line;
    pos.column = column;
    pos.offset = line * 100 + column;
    return pos;
}

// Hands one field to the events the way a scanner reports it, as a name and the value's text.
void Field(CSceneEvents& events, std::string_view name, std::string_view value) {
    CFieldText field;
    field.name = name;
    field.value = value;
    events.Field(field);
}

double TranslationX(const CSceneFrame* frame) { return frame->translation.x; }

// The translation arrives only after the Viewpoint has ended, yet the one frame in its chain
// reports x 5, so a frame field counts wherever it falls inside its node.
TEST(SceneModel, FieldsAfterTheChildrenStillCountForTheFrame) {
    CSceneModel model;
    CSceneModelBuilder b(model);
    b.SceneStart(16, true);
    b.BeginNode("Transform", "", At(2, 1), 0);
    Field(b, "children", "");
    b.BeginNode("Viewpoint", "V", At(3, 1), 0);
    Field(b, "position", "1 2 3");
    b.EndNode(At(3, 20), 0);
    Field(b, "translation", "5 0 0");
    b.EndNode(At(4, 1), 0);

    ASSERT_EQ(model.places.size(), 1u);
    const auto chain = model.Chain(model.places[0]);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(TranslationX(chain[0]), 5.0);
    EXPECT_EQ(model.nodes[0].position.value, "1 2 3");
    // The Viewpoint sits inside a Transform, so it is not top level, and with no top-level
    // Viewpoint the last one stays -1.
    EXPECT_FALSE(model.nodes[0].topLevel);
    EXPECT_EQ(model.lastTopLevelNode, -1);
}

// Using a DEF group that holds a Viewpoint gives that Viewpoint another place, reached through the
// USE.
TEST(SceneModel, UseOfAGroupAroundAViewpointAddsAPlaceWithItsInnerFrames) {
    CSceneModel model;
    CSceneModelBuilder b(model);
    // DEF T Transform { translation 1 0 0 children Transform { translation 0 2 0 children Viewpoint {} } }
    b.BeginNode("Transform", "T", At(1, 1), 0);
    Field(b, "translation", "1 0 0");
    b.BeginNode("Transform", "", At(2, 1), 0);
    Field(b, "translation", "0 2 0");
    b.BeginNode("Viewpoint", "", At(3, 1), 0);
    b.EndNode(At(3, 12), 0);
    b.EndNode(At(4, 1), 0);
    b.EndNode(At(5, 1), 0);
    // Transform { translation 0 0 7 children USE T }
    b.BeginNode("Transform", "", At(6, 1), 0);
    Field(b, "translation", "0 0 7");
    b.UseNode("T", At(6, 30));
    b.EndNode(At(6, 40), 0);

    // The USE adds a second place for the same node, and its chain runs from the outermost frame
    // inward: 0 0 7 around the USE, then T's 1 0 0, then the inner 0 2 0, one frame more than the
    // first place has.
    ASSERT_EQ(model.places.size(), 2u);
    EXPECT_EQ(model.places[1].node, model.places[0].node);
    EXPECT_TRUE(model.places[1].viaUse);
    EXPECT_EQ(model.places[1].useAt.line, 6u);
    const auto first = model.Chain(model.places[0]);
    const auto second = model.Chain(model.places[1]);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0]->translation.z, 7.0);
    EXPECT_EQ(second[1]->translation.x, 1.0);
    EXPECT_EQ(second[2]->translation.y, 2.0);
}

// Names given inside a PROTO body are kept apart from those outside it, and a later DEF of a name
// replaces the earlier one for any USE that follows.
TEST(SceneModel, ProtoBodiesHaveTheirOwnNamesAndARedefinitionHidesTheOldOne) {
    CSceneModel model;
    CSceneModelBuilder b(model);
    b.BeginNode("Viewpoint", "V", At(1, 1), 0);
    b.EndNode(At(1, 20), 30);
    b.BeginProtoBody("P", At(2, 1));
    b.UseNode("V", At(2, 20));  // not the outer V
    b.BeginNode("Viewpoint", "", At(2, 30), 0);
    b.EndNode(At(2, 40), 0);
    b.EndProtoBody(At(2, 50));
    b.UseNode("V", At(3, 1));
    b.BeginNode("Group", "V", At(4, 1), 0);
    b.EndNode(At(4, 10), 0);
    b.UseNode("V", At(5, 1));  // the Group now: no Viewpoint

    ASSERT_EQ(model.places.size(), 3u);
    EXPECT_FALSE(model.places[0].inProto);
    EXPECT_TRUE(model.places[1].inProto);
    EXPECT_TRUE(model.nodes[1].inProto);
    EXPECT_FALSE(model.nodes[1].topLevel);
    EXPECT_TRUE(model.places[2].viaUse);
    EXPECT_EQ(model.places[2].node, 0);
    EXPECT_EQ(model.lastTopLevelNode, 0);
    // The end offset is the one EndNode was given, not one derived from the position.
    EXPECT_EQ(model.nodes[0].endOffset, 30u);
}

// A rotation with three numbers still gives a frame, one that carries a problem, and the Billboard
// is a frame of its own in the chain.
TEST(SceneModel, AFrameFieldThatIsNotNumbersIsKeptAsAProblem) {
    CSceneModel model;
    CSceneModelBuilder b(model);
    b.BeginNode("Transform", "", At(1, 1), 0);
    Field(b, "rotation", "0 1 0");
    b.BeginNode("Billboard", "", At(1, 1), 0);
    b.BeginNode("Viewpoint", "", At(1, 1), 0);
    b.EndNode(At(1, 1), 0);
    b.EndNode(At(1, 1), 0);
    b.EndNode(At(1, 1), 0);
    const auto chain = model.Chain(model.places[0]);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0]->problem, "its rotation does not hold 4 numbers");
    EXPECT_TRUE(model.UnderBillboard(model.places[0]));
}

// Commas and newlines separate numbers, and signs, exponents and a leading dot are read; too few,
// too many, nan or words are refused.
TEST(SceneModel, NumbersAreReadWithCommasAndSigns) {
    double v[3];
    EXPECT_TRUE(ReadSceneNumbers(" +1, -2.5e1\n.5 ", v, 3));
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[1], -25.0);
    EXPECT_EQ(v[2], 0.5);
    EXPECT_FALSE(ReadSceneNumbers("1 2", v, 3));
    EXPECT_FALSE(ReadSceneNumbers("1 2 3 4", v, 3));
    EXPECT_FALSE(ReadSceneNumbers("1 2 nan", v, 3));
    EXPECT_FALSE(ReadSceneNumbers("IS p", v, 3));
}

}  // namespace
