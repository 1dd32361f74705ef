// The text guard that stands between a scene file and Coin: which strings it hands to the URL
// check, what it writes in their place, and what it cuts off.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/scene_text_guard.h"

namespace {

// Records each call to the URL check as "Type url", in call order. The check returns the URL with
// "checked/" put in front, so the guarded text shows exactly where a returned URL was written
// back.
struct CChecked {
    std::vector<std::string> seen;  // "Type url"
    // The default nesting of 100 is well above anything in the case table, so only a call that
    // passes a small limit can trigger a cut.
    CGuardedText Guard(const std::string& text, int nesting = 100) {
        return GuardVrmlText(text, nesting, [this](std::string_view type, const std::string& url) {
            seen.push_back(std::string(type) + " " + url);
            return "checked/" + url;
        });
    }
};

TEST(SceneTextGuard, OnlyTheUrlsOfUrlFieldsAreCheckedAndReplaced) {
    struct CCase {
        const char* text;
        std::vector<std::string> seen;
        const char* out;
    };
    // Each case gives the input, the calls the check must see in order, and the expected output. A
    // null output means the text must come back byte for byte.
    const CCase cases[] = {
        {R"(ImageTexture { url "a.png" })", {"ImageTexture a.png"}, R"(ImageTexture { url "checked/a.png" })"},
        {R"(DEF T ImageTexture { url [ "a.png", "b\"q.png" ] })", {"ImageTexture a.png", "ImageTexture b\"q.png"},
         R"(DEF T ImageTexture { url [ "checked/a.png", "checked/b\"q.png" ] })"},
        // Not a URL: a comment, a description, a PROTO's IS, the URLs of an EXTERNPROTO.
        {"# url \"x\"\nWorldInfo { info \"url\" title \"url \\\"y\\\"\" }", {}, nullptr},
        {R"(PROTO P [ exposedField MFString url [ ] ] { ImageTexture { url IS url } })", {}, nullptr},
        {R"(EXTERNPROTO P [ exposedField MFString url ] [ "p.wrl#P" ] P { url "t.png" })", {"P t.png"},
         R"(EXTERNPROTO P [ exposedField MFString url ] [ "p.wrl#P" ] P { url "checked/t.png" })"},
        // An Anchor's are links, never opened; a Script's are not needed for a picture.
        {R"(Anchor { url "http://example.org/" } Script { url "javascript: x();" })", {},
         R"(Anchor { url "http://example.org/" } Script { url "" })"},
        {R"(Background { skyColor 0 0 1 frontUrl "f.png" topUrl [ "t.png" ] } WorldInfo { title "backUrl" })",
         {"Background f.png", "Background t.png"},
         R"(Background { skyColor 0 0 1 frontUrl "checked/f.png" topUrl [ "checked/t.png" ] } WorldInfo { title "backUrl" })"},
        {R"(PROTO B [ exposedField MFString frontUrl [ "p.png" ] ] { Background { frontUrl IS frontUrl } })", {}, nullptr},
        {R"(Transform { children [ Inline { url "in.wrl" } ] })", {"Inline in.wrl"},
         R"(Transform { children [ Inline { url "checked/in.wrl" } ] })"},
    };
    // A fresh CChecked per case keeps seen to that case's calls alone.
    for (const CCase& c : cases) {
        CChecked checked;
        const CGuardedText out = checked.Guard(c.text);
        EXPECT_EQ(checked.seen, c.seen) << c.text;
        EXPECT_EQ(out.text, c.out ? c.out : c.text);
        // None of these inputs nests anywhere near 100 levels, so nothing may be cut.
        EXPECT_FALSE(out.cut);
    }
}

TEST(SceneTextGuard, WhatIsNestedTooDeepIsCutOffAndTheRestKept) {
    std::string deep;
    // 20000 levels, each opening one brace and one bracket, with deep.png at the very bottom.
    for (int i = 0; i < 20000; ++i) deep += "Group { children [ ";
    deep += R"(Shape { appearance Appearance { texture ImageTexture { url "deep.png" } } })";
    for (int i = 0; i < 20000; ++i) deep += " ] }";
    // The comment and the WorldInfo title hold brackets and braces that must not count toward
    // nesting, and must not unbalance the kept text.
    const std::string text = "# a { [ in a comment\nWorldInfo { title \"}]\" }\n" + deep +
                             "\nImageTexture { url \"after.png\" }\n";
    CChecked checked;
    // With a limit of 6, the expected output keeps the outer Groups, writes the innermost kept one
    // as an empty "Group {}", and closes every bracket and brace still open. It then goes on with
    // the text after the deep block.
    const CGuardedText out = checked.Guard(text, 6);
    EXPECT_TRUE(out.cut);
    // deep.png lies in the cut part and never reaches the check. after.png comes after the deep
    // block and still does.
    EXPECT_EQ(checked.seen, std::vector<std::string>{"ImageTexture after.png"});
    EXPECT_EQ(out.text, "# a { [ in a comment\nWorldInfo { title \"}]\" }\n"
                        "Group { children [ Group { children [ Group { children [ Group {} ] } ] } ] }\n"
                        "ImageTexture { url \"checked/after.png\" }\n");
}

}  // namespace
