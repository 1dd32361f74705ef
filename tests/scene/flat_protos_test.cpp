// PROTO instances written out as plain nodes: what may be written out is, shallow and line for
// line; what a reader could tell apart is left as it was.
#include "scene/vrml97/flat_protos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

long Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

long Count(const std::string& text, const std::string& needle) {
    long n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// The line (from 0) where needle starts.
long LineOf(const std::string& text, const std::string& needle) {
    const std::size_t at = text.find(needle);
    return at == std::string::npos ? -1 : std::count(text.begin(), text.begin() + static_cast<long>(at), '\n');
}

TEST(FlatProtos, AChainIsWrittenOutShallowAndLineForLine) {
    std::string text = "#VRML V2.0 utf8\nPROTO P0 [ ] { Shape { geometry Box { } } }\n";
    for (int i = 1; i < 1000; ++i) {
        text += "PROTO P" + std::to_string(i) + " [ ] {\n  Transform { children P" + std::to_string(i - 1) + " { } }\n}\n";
    }
    text += "P999 { }\nDEF After Shape { geometry Sphere { } }\n";
    std::string out;
    // Eight braces and brackets deep at most: the chain is USEs, not 1,000 nested Transforms.
    ASSERT_TRUE(FlattenProtos(text, out, 1 << 20, 8));
    EXPECT_EQ(out.find("PROTO"), std::string::npos);
    EXPECT_EQ(Lines(out), Lines(text));
    EXPECT_EQ(LineOf(out, "DEF After"), LineOf(text, "DEF After"));
    // Each level once: copied into every level above, it would be hundreds of times the text.
    EXPECT_LT(out.size(), 2 * text.size());
    // Past the bytes allowed, nothing is written out.
    std::string untouched = "kept";
    EXPECT_FALSE(FlattenProtos(text, untouched, 1000, 8));
    EXPECT_EQ(untouched, "kept");
}

TEST(FlatProtos, FieldValuesReachTheBody) {
    const std::string text =
        "PROTO C [ field SFColor c 1 0 0 field SFFloat r 1 ] { Shape { appearance Appearance { material Material "
        "{ diffuseColor IS c } } geometry Sphere { radius IS r } } }\n"
        "C { c 0 0 1 } C { r 2 } C { c 0 0 1 }\n";
    std::string out;
    ASSERT_TRUE(FlattenProtos(text, out, 1 << 20, 16));
    EXPECT_NE(out.find("diffuseColor 0 0 1 "), std::string::npos) << out;
    EXPECT_NE(out.find("diffuseColor 1 0 0 "), std::string::npos) << out;
    EXPECT_NE(out.find("radius 2 "), std::string::npos) << out;
    EXPECT_EQ(out.find(" IS "), std::string::npos) << out;
    // Two distinct instances made once each, the third a USE of the first.
    EXPECT_EQ(Count(out, "DEF C~"), 2) << out;
    EXPECT_EQ(Count(out, "USE C~"), 3) << out;
}

TEST(FlatProtos, WhatAReaderCouldTellApartIsLeftAsItWas) {
    const std::string box = "PROTO B [ ] { Shape { geometry Box { } } }\n";
    const std::string cases[] = {
        // An event in the interface, a ROUTE, a Script, two nodes in the body.
        "PROTO E [ eventIn SFVec3f move ] { Transform { set_translation IS move } }\nE { }\n",
        "PROTO R [ ] { Group { children [ DEF T TimeSensor { } DEF S Transform { } ] } ROUTE T.time TO S.x }\nR { }\n",
        "PROTO S [ ] { Script { url \"x.js\" } }\nS { }\n",
        "PROTO Two [ ] { Shape { } Shape { } }\nTwo { }\n",
        // A ROUTE to a DEF'd instance, which must keep the PROTO's interface.
        "PROTO M [ exposedField SFVec3f t 0 0 0 ] { Transform { translation IS t } }\nDEF X M { }\n"
        "DEF I PositionInterpolator { }\nROUTE I.value_changed TO X.set_t\n",
        "PROTO M [ exposedField SFVec3f t 0 0 0 ] { Transform { translation IS t } }\nDEF X M { }\n"
        "Group { children DEF I PositionInterpolator { } ROUTE I.value_changed TO X.set_t }\n",
        // A PROTO left as it was uses B, so B stays for it.
        box + "PROTO K [ eventIn SFBool on ] { Group { children B { } } }\nK { }\n",
        // No PROTO; a file the scanner would not take.
        "Shape { geometry Box { } }\n",
        box + "B { \n",
    };
    for (const std::string& text : cases) {
        std::string out = "kept";
        EXPECT_FALSE(FlattenProtos(text, out, 1 << 20, 64)) << text << "\n->\n" << out;
        EXPECT_EQ(out, "kept");
    }
    // Beside a PROTO left as it was, another is written out; the first stays word for word.
    const std::string kept = "PROTO E [ eventIn SFVec3f move ] { Transform { set_translation IS move } }";
    std::string out;
    ASSERT_TRUE(FlattenProtos(box + kept + "\nE { } B { }\n", out, 1 << 20, 64));
    EXPECT_NE(out.find(kept), std::string::npos) << out;
    EXPECT_EQ(out.find("PROTO B"), std::string::npos) << out;
}

}  // namespace
