// X3D written out as VRML97 for the renderer: what is kept, what is left out and named, and that
// the result is VRML97 that reads back, whatever the attributes hold.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/read/byte_source.h"
#include "scene/read/classic_scanner.h"
#include "scene/vrml97/proto_expansion.h"
#include "scene/vrml97/vrml97_from_x3d.h"

namespace {

CVrml97Text Converted(const std::string& text) {
    CVrml97Text out;
    std::string error;
    EXPECT_EQ(Vrml97FromX3d(MakeMemoryByteSource(text, 5), &out, &error), CX3dRead::kConverted) << error;
    return out;
}

// The node types of a VRML97 text in the order they open; the scan must succeed.
class CTypes : public CSceneEventsIgnored {
public:
    std::vector<std::string> types;
    void BeginNode(std::string_view type, std::string_view, const CSourcePos&, std::uint64_t) override {
        types.emplace_back(type);
    }
    void UseNode(std::string_view name, const CSourcePos&) override { types.push_back("USE " + std::string(name)); }
};

std::vector<std::string> Vrml97Types(const std::string& text) {
    auto source = MakeMemoryByteSource(text);
    CTypes types;
    CScanError error;
    EXPECT_TRUE(ScanClassic(*source, CSceneEncoding::kVrml97, types, error))
        << error.at.line << ":" << error.at.column << ": " << error.message << "\n" << text;
    return types.types;
}

}  // namespace

TEST(Vrml97FromX3d, XmlNodesGoIntoTheirFieldsAndWhatVrml97LacksIsNamed) {
    const CVrml97Text out = Converted(R"(<?xml version="1.0" encoding="UTF-8"?>
<X3D profile='Interchange' version='3.3'>
<head><meta name='title' content='t'/></head>
<Scene>
<WorldInfo title='A "quoted" &amp; \ title' info='"one" "two \"2\""' class='x'/>
<NavigationInfo headlight='false' type='"EXAMINE" "ANY"'/>
<Viewpoint DEF='Front view' position='0 1 10' centerOfRotation='0 1 0' description='Front'/>
<Transform DEF='T' translation='1 2 3'>
  <Shape>
    <Box size='2 2 2' solid='false'/>
    <Appearance><Material DEF='M' diffuseColor='1 0 0'/></Appearance>
  </Shape>
  <Shape>
    <IndexedTriangleSet DEF='Tri' index='0 1 2'><Coordinate point='0 0 0 1 0 0 0 1 0'/></IndexedTriangleSet>
  </Shape>
  <Shape>
    <Appearance><Material USE='M'/></Appearance><Sphere radius='0.5'/>
    <MetadataString containerField='metadata' value='"x"'/>
  </Shape>
  <Shape><IndexedTriangleSet USE='Tri'/></Shape>
</Transform>
<LOD range='10'><Group/><Transform USE='T'/></LOD>
<ProtoDeclare name='Lamp'><ProtoBody><Group/></ProtoBody></ProtoDeclare>
<ProtoInstance name='Lamp'/>
<Script DEF='S'/>
<ROUTE fromNode='T' fromField='translation' toNode='T' toField='translation'/>
</Scene>
</X3D>
)");
    EXPECT_EQ(out.text, R"(#VRML V2.0 utf8
WorldInfo {
  title "A \"quoted\" & \\ title"
  info [ "one" "two \"2\"" ]
}
NavigationInfo {
  headlight FALSE
  type [ "EXAMINE" "ANY" ]
}
DEF Front_view Viewpoint {
  position 0 1 10
  description "Front"
}
DEF T Transform {
  translation 1 2 3
  children [
    Shape {
      geometry Box {
        size 2 2 2
      }
      appearance Appearance {
        material DEF M Material {
          diffuseColor 1 0 0
        }
      }
    }
    Shape {
    }
    Shape {
      appearance Appearance {
        material USE M
      }
      geometry Sphere {
        radius 0.5
      }
    }
    Shape {
    }
  ]
}
LOD {
  range [ 10 ]
  level [
    Group {
    }
    USE T
  ]
}
)");
    EXPECT_EQ(out.leftOut, (std::vector<std::string>{"Box.solid", "IndexedTriangleSet", "Lamp (PROTO)", "MetadataString",
                                                      "Script", "Viewpoint.centerOfRotation"}));
    // What changes no still picture is named only when asked for.
    EXPECT_EQ(LeftOutLine(out.leftOut),
              "left out what VRML97 has no form for: Box.solid, IndexedTriangleSet, Lamp (PROTO), Script");
    EXPECT_EQ(LeftOutLine(out.leftOut, true),
              "left out what VRML97 has no form for: Box.solid, IndexedTriangleSet, Lamp (PROTO), MetadataString, "
              "Script, Viewpoint.centerOfRotation");
    Vrml97Types(out.text);
}

TEST(Vrml97FromX3d, ClassicKeepsValuesAsWrittenAndDropsX3dStatements) {
    const CVrml97Text out = Converted(R"(#X3D V3.3 utf8
PROFILE Interchange
COMPONENT Geospatial:1
META "title" "t"
PROTO Lamp [ inputOutput SFColor c 1 1 1 ] { Group { } }
DEF L LOD { range [ 10, 20 ] children [
  Shape { geometry Box { size 1 2 3 } metadata MetadataSet { } }
  Shape { geometry TriangleSet { coord Coordinate { point [ 0 0 0 ] } } }
] }
Lamp { c 1 0 0 }
Switch { whichChoice 0 children [ USE L ] }
WorldInfo { title "a \"b\" # not a comment" info [ "x" # a comment
  "y" ] }
ROUTE L.range TO L.range
EXPORT L AS L2
)");
    EXPECT_EQ(out.text, R"(#VRML V2.0 utf8
DEF L LOD {
  range [ 10, 20 ]
  level [
    Shape {
      geometry Box {
        size 1 2 3
      }
    }
    Shape {
    }
  ]
}
Switch {
  whichChoice 0
  choice [
    USE L
  ]
}
WorldInfo {
  title "a \"b\" # not a comment"
  info [ "x" # a comment
  "y" ]
}
)");
    EXPECT_EQ(out.leftOut, (std::vector<std::string>{"Lamp (PROTO)", "MetadataSet", "TriangleSet"}));
}

// The classic scanner does not hold values over a MiB: they come from the bytes themselves.
TEST(Vrml97FromX3d, HugeClassicValuesComeThroughWhole) {
    std::string points = "[";
    for (int i = 0; points.size() < (3u << 20); ++i) points += " " + std::to_string(i) + " 0.5 -1e3,";
    points += " ]";
    std::string image = "2 1 1";
    while (image.size() < (2u << 20)) image += " 0xFF";
    const CVrml97Text out = Converted("#X3D V3.0 utf8\nShape { geometry PointSet { coord Coordinate { point " +
                                      points + " } } }\nPixelTexture { image " + image +
                                      " repeatS FALSE }\nString { }\n");
    EXPECT_NE(out.text.find("point " + points + "\n"), std::string::npos);
    EXPECT_NE(out.text.find("image " + image + "\n  repeatS FALSE\n"), std::string::npos);
    EXPECT_EQ(out.leftOut, std::vector<std::string>{"String"});
    Vrml97Types(out.text);
}

// Attribute text goes out as numbers, booleans or strings written anew: none of it can close a
// node and open another in the VRML97 text.
TEST(Vrml97FromX3d, AttributesCannotWriteNodes) {
    const CVrml97Text out = Converted(R"(<X3D><Scene>
<Transform translation='1 2 3 } Inline { url "a.wrl" } Group { children ['
           rotation='0 1 0 1e-3' scale='1,1,1' center=''>
  <Shape><Text string='"a" } Inline { url "b.wrl" } Text { string "'/></Shape>
  <Shape><Text string='" } Inline { url "unclosed.wrl" }'/></Shape>
  <WorldInfo title='" } Inline { url "c.wrl" } WorldInfo { title "' info='plain words'/>
  <Viewpoint DEF='x } Inline { url "d.wrl" }' jump='maybe'/>
  <Group USE='x } Inline { url "d.wrl" }'/>
</Transform>
</Scene></X3D>)");
    const std::vector<std::string> types = Vrml97Types(out.text);
    EXPECT_EQ(types, (std::vector<std::string>{"Transform", "Shape", "Text", "Shape", "Text", "WorldInfo", "Viewpoint",
                                               "USE x___Inline___url__d_wrl___"}));
    EXPECT_EQ(out.leftOut, (std::vector<std::string>{"Text.string", "Transform.center", "Transform.translation",
                                                      "Viewpoint.jump"}));
    EXPECT_NE(out.text.find("rotation 0 1 0 1e-3\n"), std::string::npos);
    EXPECT_NE(out.text.find("info [ \"plain words\" ]\n"), std::string::npos);
}

TEST(Vrml97FromX3d, NamesThatSpellAlikeStayApartAndEachUseKeepsItsDef) {
    // a.b and a_b are one name in VRML97 spelling; a_b_2 is taken already when a_b needs it.
    const CVrml97Text out = Converted(R"(<X3D><Scene>
<Transform DEF='a_b_2'/><Transform DEF='a.b' translation='1 0 0'/><Transform DEF='a_b' translation='2 0 0'/>
<Group USE='a.b'/><Group USE='a_b'/><Group USE='a_b_2'/>
</Scene></X3D>)");
    EXPECT_EQ(Vrml97Types(out.text), (std::vector<std::string>{"Transform", "Transform", "Transform", "USE a_b",
                                                               "USE a_b_3", "USE a_b_2"}));
    EXPECT_NE(out.text.find("DEF a_b Transform {\n  translation 1 0 0"), std::string::npos) << out.text;
    EXPECT_NE(out.text.find("DEF a_b_3 Transform {\n  translation 2 0 0"), std::string::npos) << out.text;
}

// Each declared encoding comes out as the UTF-8 of VRML97: a Latin-1 byte is a letter, not a
// broken UTF-8 sequence, in strings and names alike; UTF-16 is read as the characters it holds.
TEST(Vrml97FromX3d, AttributesAreReadInTheDeclaredEncoding) {
    const auto scene = [](const std::string& encoding, const std::string& text) {
        return "<?xml version='1.0' encoding='" + encoding + "'?>\n<X3D><Scene>" +
               "<Viewpoint DEF='V" + text + "' description='" + text + "'/>" +
               "<Shape><Text string='\"" + text + "\"'/></Shape><Group USE='V" + text + "'/></Scene></X3D>\n";
    };
    std::string utf16 = "\xFF\xFE";  // each Latin-1 byte one unit of UTF-16LE
    for (const char c : scene("UTF-16", "Caf\xE9")) utf16 += std::string{c, '\0'};
    struct CCase {
        const char* label;
        std::string bytes;
    } const cases[] = {
        {"UTF-8", scene("UTF-8", "Caf\xC3\xA9")},
        {"ISO-8859-1", scene("ISO-8859-1", "Caf\xE9")},
        {"latin1 in lower case", scene("iso-8859-1", "Caf\xE9")},
        {"US-ASCII", scene("US-ASCII", "Caf&#233;")},
        {"UTF-16", utf16},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.label);
        const CVrml97Text out = Converted(c.bytes);
        EXPECT_NE(out.text.find("DEF VCaf\xC3\xA9 Viewpoint {\n  description \"Caf\xC3\xA9\""), std::string::npos)
            << out.text;
        EXPECT_NE(out.text.find("string [ \"Caf\xC3\xA9\" ]"), std::string::npos) << out.text;
        EXPECT_NE(out.text.find("USE VCaf\xC3\xA9"), std::string::npos) << out.text;
        EXPECT_EQ(Vrml97Types(out.text), (std::vector<std::string>{"Viewpoint", "Shape", "Text", "USE VCaf\xC3\xA9"}));
    }
}

TEST(Vrml97FromX3d, NumericFieldsTakeOnlyNumbers) {
    struct CCase {
        const char* value;
        bool kept;
    };
    const CCase cases[] = {
        {"3 0 0", true},          {"-1.5e+3, .5 2.", true}, {"0x1F 0xff 3", true},
        {"3 0 0 DEF face", false}, {"3 0 0x", false},       {"1e 2 3", false},
        {"a b c", false},          {"- 1 2", false},        {"1.2.3 0 0", false},
    };
    for (const CCase& c : cases) {
        const CVrml97Text out =
            Converted(std::string("<X3D><Scene><Transform translation='") + c.value + "'/></Scene></X3D>");
        EXPECT_EQ(out.text.find("translation") != std::string::npos, c.kept) << c.value << "\n" << out.text;
        EXPECT_EQ(out.leftOut == std::vector<std::string>{"Transform.translation"}, !c.kept) << c.value;
    }
}

TEST(Vrml97FromX3d, Vrml97IsLeftToItsReaderAndBrokenX3dSaysWhere) {
    CVrml97Text out;
    std::string error;
    EXPECT_EQ(Vrml97FromX3d(MakeMemoryByteSource("#VRML V2.0 utf8\nGroup { }\n"), &out, &error), CX3dRead::kVrml97);
    EXPECT_TRUE(out.text.empty());
    EXPECT_EQ(Vrml97FromX3d(MakeMemoryByteSource("#X3D V3.0 utf8\nGroup {\n  children [ Shape { }\n"), &out, &error),
              CX3dRead::kFailed);
    EXPECT_EQ(error, ":4:1: expected ']' to close the list of children opened at 3:12");
    EXPECT_EQ(Vrml97FromX3d(MakeMemoryByteSource("<X3D><Scene><Group></Scene></X3D>"), &out, &error),
              CX3dRead::kFailed);
    EXPECT_EQ(error.substr(0, 3), ":1:") << error;
    EXPECT_EQ(Vrml97FromX3d(MakeMemoryByteSource("solid cube\n"), &out, &error), CX3dRead::kNotAScene);
    EXPECT_NE(error.find("not a VRML97 or X3D scene"), std::string::npos) << error;
}

// A VRML97 file with a browser's own nodes: they go, with what leans on them, and the rest is
// the file's own text on the file's own lines.
TEST(Vrml97FromX3d, Vrml97LosesOnlyWhatItHasNoFormFor) {
    struct CCase {
        const char* body;      // after the header line
        const char* kept;      // the text that comes back after it
        std::vector<std::string> leftOut;
    } cases[] = {
        {"DEF E Effect { parts [ EffectPart { } ] }\nGroup { children USE E }\nROUTE E.a TO T.b\n",
         "\nGroup { children [ ] }\n\n", {"Effect"}},
        {"Shape { geometry Teapot { } }\nGroup { children [ Shape { } KambiInline { url \"x.wrl\" } ] }\n",
         "Shape { geometry NULL }\nGroup { children [ Shape { }  ] }\n", {"KambiInline", "Teapot"}},
        {"Shape { geometry Box {\n size 1 1 1 solid TRUE } }\n", "Shape { geometry Box {\n size 1 1 1  } }\n",
         {"Box.solid"}},
        {"Inline { url [ \"car.glb\" \"car.gltf\" ] }\nInline { url \"ok.wrl.gz\" }\n",
         "\nInline { url \"ok.wrl.gz\" }\n", {"Inline \"car.glb\""}},
        // A PROTO of the file, and a PROTO body's events, are the file's own.
        {"PROTO Lamp [ eventIn SFBool go ] { DirectionalLight { set_on IS go } }\nLamp { }\n"
         "EXTERNPROTO Far [ ] \"far.wrl\"\nFar { }\nDEF P Lamp { } Group { children USE P } Glow { }\n",
         "PROTO Lamp [ eventIn SFBool go ] { DirectionalLight { set_on IS go } }\nLamp { }\n"
         "EXTERNPROTO Far [ ] \"far.wrl\"\nFar { }\nDEF P Lamp { } Group { children USE P } \n",
         {"Glow"}},
    };
    for (const CCase& c : cases) {
        CVrml97Text out;
        std::string error;
        const std::string text = std::string("#VRML V2.0 utf8\n") + c.body;
        EXPECT_EQ(Vrml97FromX3d(MakeMemoryByteSource(text, 7), &out, &error), CX3dRead::kConverted) << c.body;
        EXPECT_EQ(out.text, std::string("#VRML V2.0 utf8\n") + c.kept) << c.body;
        EXPECT_EQ(out.leftOut, c.leftOut) << c.body;
        Vrml97Types(out.text);
    }
    // A broken VRML97 file is told in the listing's words, before any reader sees it.
    CVrml97Text out;
    std::string error;
    EXPECT_EQ(Vrml97FromX3d(MakeMemoryByteSource("#VRML V2.0 utf8\nViewpoint { position 0 0 1\nShape { }\n"), &out,
                            &error),
              CX3dRead::kFailed);
    EXPECT_EQ(error, ":3:7: expected a value for Shape, got '{'");
}

TEST(Vrml97FromX3d, ProtoInstancesAreCountedWithTheirBodiesAndThosePastTheBoundLeftOut) {
    const std::string header = "#VRML V2.0 utf8\n";
    // Its body's two nodes, made once as it is read and again for each of three instances.
    const std::string lamp = "PROTO Lamp [ ] { Group { children DirectionalLight { } } }\n";
    CVrml97Text out;
    std::string error;
    EXPECT_EQ(Vrml97FromX3d(MakeMemoryByteSource(header + lamp + "Lamp { } Lamp { }\nTransform { children Lamp { } }\n"),
                            &out, &error, 5),
              CX3dRead::kVrml97);
    EXPECT_EQ(out.nodes, 5 + 2 + 3 * 2 + 1);
    EXPECT_TRUE(out.limits.empty());

    // Ten PROTOs, each using the one before it ten times: 10^10 nodes, of which the first that
    // fit are kept; an instance left out takes its USEs and ROUTEs with it.
    std::string text = header + "PROTO P0 [ ] { Shape { geometry Box { } } }\n";
    for (int i = 1; i <= 10; ++i) {
        text += "PROTO P" + std::to_string(i) + " [ ] { Group { children [";
        for (int j = 0; j < 10; ++j) text += " P" + std::to_string(i - 1) + " { }";
        text += " ] } }\n";
    }
    text += "DEF Big P10 { } Group { children USE Big }\nROUTE Big.a TO T.b\nShape { geometry Sphere { } }\n";
    ASSERT_EQ(Vrml97FromX3d(MakeMemoryByteSource(text), &out, &error), CX3dRead::kConverted) << error;
    EXPECT_EQ(out.limits, std::vector<std::string>{"more than 1000000 nodes drawn, counting each PROTO instance's body; "
                                                   "the nodes past them are left out"});
    EXPECT_LE(out.nodes, kMaxDrawnNodes);
    EXPECT_TRUE(out.leftOut.empty());
    EXPECT_NE(out.text.find("DEF Big P10 { } Group { children USE Big }\nROUTE Big.a TO T.b\nShape { geometry Sphere { } }\n"),
              std::string::npos);
    // P6 keeps the three P5 that fit, P7 none of its P6; the P7 left are one node each.
    EXPECT_NE(out.text.find("PROTO P7 [ ] { Group { children [" + std::string(11, ' ') + "] } }\n"), std::string::npos);
    EXPECT_NE(out.text.find("PROTO P8 [ ] { Group { children [ P7 { } P7 { }"), std::string::npos);
    Vrml97Types(out.text);

    // Near the bound already, from the files read before: an instance that passes it goes, also
    // as a node field's value, and so do the USE and ROUTE of it; a node past it goes as well.
    ASSERT_EQ(Vrml97FromX3d(MakeMemoryByteSource(header + lamp +
                                                 "Lamp { }\nTransform { children DEF L Lamp { } }\n"
                                                 "Group { children USE L }\nROUTE L.on TO X.on\nShape { }\n"),
                            &out, &error, kMaxDrawnNodes - 6),
              CX3dRead::kConverted);
    EXPECT_EQ(out.text, header + lamp + "Lamp { }\nTransform { children [ ] }\nGroup { children [ ] }\n\n\n");
    EXPECT_EQ(out.nodes, kMaxDrawnNodes);

    // An EXTERNPROTO's instance is the size its file gives: 100,001 nodes, nine of twenty fit.
    const CExternProtoSize externSize = [](const CExternProtoText& d) { return d.name == "Far" ? 100'001 : 1; };
    std::string far = header + "EXTERNPROTO Far [ ] \"far.wrl\"\nEXTERNPROTO Near [ ] \"near.wrl\"\nNear { }\n";
    for (int i = 0; i < 20; ++i) far += "Far { }\n";
    ASSERT_EQ(Vrml97FromX3d(MakeMemoryByteSource(far), &out, &error, 0, externSize), CX3dRead::kConverted) << error;
    EXPECT_EQ(out.nodes, 1 + 9 * 100'001);
    EXPECT_EQ(out.limits, std::vector<std::string>{"more than 1000000 nodes drawn, counting each PROTO instance's body; "
                                                   "the nodes past them are left out"});
    EXPECT_EQ(std::count(out.text.begin(), out.text.end(), '{'), 1 + 9);
    // What a file gives its EXTERNPROTOs' instances: each PROTO and EXTERNPROTO outside a body,
    // counted with the ones it uses, and the first of them.
    ASSERT_EQ(Vrml97FromX3d(MakeMemoryByteSource(header + "EXTERNPROTO Far [ ] \"far.wrl\"\n"
                                                 "PROTO Two [ ] { PROTO Inner [ ] { Group { } } Group { children [ "
                                                 "Far { } Inner { } ] } }\n"),
                            &out, &error, 0, externSize),
              CX3dRead::kVrml97);
    EXPECT_EQ(out.protoSizes, (std::map<std::string, long long, std::less<>>{{"Far", 100'001}, {"Two", 100'003}}));
    EXPECT_EQ(out.firstProto, "Far");


    ASSERT_EQ(Vrml97FromX3d(MakeMemoryByteSource(header + "PROTO Loop [ ] { Group { children Loop { } } }\nLoop { }\n"),
                            &out, &error),
              CX3dRead::kConverted);
    EXPECT_EQ(out.text, header + "PROTO Loop [ ] { Group { children [ ] } }\nLoop { }\n");
    EXPECT_EQ(out.limits, std::vector<std::string>{"PROTO Loop is used inside its own body; that use is left out"});
}

// X3D 4's materials go over as the VRML97 forms nearest to them, in either encoding.
TEST(Vrml97FromX3d, X3d4MaterialsBecomeVrml97Materials) {
    struct CCase {
        const char* what;
        std::string scene;
        std::vector<std::string> types;      // of the VRML97 text, in order
        std::vector<std::string> written;    // lines the text holds
        std::vector<std::string> leftOut;
    };
    const auto xml = [](const std::string& appearance) {
        return "<X3D version='4.0'><Scene><Shape><Appearance>" + appearance + "</Appearance><Box/></Shape></Scene></X3D>";
    };
    const auto classic = [](const std::string& appearance) {
        return "#X3D V4.0 utf8\nPROFILE Interchange\nShape { appearance Appearance { " + appearance + " } geometry Box { } }\n";
    };
    const std::vector<CCase> cases = {
        {"unlit: glows, with no diffuse or ambient light",
         xml("<UnlitMaterial emissiveColor='0.2 0.6 0.3' transparency='0.5'/>"),
         {"Shape", "Appearance", "Material", "Box"},
         {"emissiveColor 0.2 0.6 0.3", "diffuseColor 0 0 0", "ambientIntensity 0", "transparency 0.5"}, {}},
        {"unlit's default glow is white", classic("material UnlitMaterial { }"),
         {"Shape", "Appearance", "Material", "Box"}, {"emissiveColor 1 1 1"}, {}},
        {"unlit with a texture: the texture alone, drawn unlit",
         xml("<UnlitMaterial><ImageTexture containerField='emissiveTexture' url='\"a.png\"'/></UnlitMaterial>"),
         {"Shape", "Appearance", "ImageTexture", "Box"}, {"texture ImageTexture"}, {}},
        {"physical: a rough red dielectric", classic("material PhysicalMaterial { baseColor 1 0 0 metallic 0 roughness 1 }"),
         {"Shape", "Appearance", "Material", "Box"},
         {"diffuseColor 0.62 0.24 0.24", "specularColor 0 0 0", "shininess 0"}, {}},
        {"physical's base texture into the Appearance",
         classic("material PhysicalMaterial { baseTexture ImageTexture { url \"a.png\" } }"),
         {"Shape", "Appearance", "Material", "ImageTexture", "Box"}, {"texture ImageTexture"}, {}},
        {"Material's diffuseTexture into the Appearance",
         xml("<Material><ImageTexture containerField='diffuseTexture' url='\"a.png\"'/></Material>"),
         {"Shape", "Appearance", "Material", "ImageTexture", "Box"}, {"texture ImageTexture"}, {}},
        {"the Appearance's own texture wins, the material's is named",
         xml("<ImageTexture url='\"own.png\"'/><Material><ImageTexture containerField='diffuseTexture' "
             "url='\"a.png\"'/></Material>"),
         {"Shape", "Appearance", "ImageTexture", "Material", "Box"}, {"\"own.png\""}, {"Material.diffuseTexture"}},
        {"a texture VRML97 has no field for is named",
         xml("<Material><ImageTexture containerField='normalTexture' url='\"n.png\"'/></Material>"),
         {"Shape", "Appearance", "Material", "Box"}, {}, {"Material.normalTexture"}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CVrml97Text out = Converted(c.scene);
        EXPECT_EQ(Vrml97Types(out.text), c.types) << out.text;
        for (const std::string& line : c.written) EXPECT_NE(out.text.find(line), std::string::npos) << line << "\n" << out.text;
        EXPECT_EQ(out.leftOut, c.leftOut);
    }
}
