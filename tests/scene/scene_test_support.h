// Loading the fixtures of tests/scene/data and applying edits to their bytes in memory.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "scene/read/byte_source.h"
#include "scene/edit/rewrite.h"
#include "scene/model/scene_model_load.h"

// Joins the fixture folder named by OVIX_SCENE_DATA with the file name.
inline std::string FixturePath(const std::string& name) { return std::string(OVIX_SCENE_DATA) + "/" + name; }

// Reads in binary so the fixture's bytes, CRLF line ends included, reach the loader unchanged.
inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The watched DEF is set before loading; a failed load fails the test with its error, but the
// model is still returned.
inline CSceneModel LoadText(const std::string& text, const std::string& watchedDef = {}) {
    CSceneModel model;
    model.watchedDef = watchedDef;
    std::string error;
    EXPECT_EQ(LoadScene(MakeMemoryByteSource(text, 7), model, &error), 0) << error;
    return model;
}

// Applies the edits from memory into a string; a failed rewrite or Finish fails the test.
inline std::string Applied(const std::string& text, const CSceneEdits& edits) {
    std::string out, error;
    auto source = MakeMemoryByteSource(text);
    auto sink = MakeStringSink(&out);
    EXPECT_TRUE(RewriteStream(*source, edits, *sink, &error)) << error;
    EXPECT_TRUE(sink->Finish());
    return out;
}
