// CSceneEdit: one replacement against the untouched byte stream of a scene (CByteSource
// offsets). A rewrite copies every other byte through, so edits never overlap and are applied
// in offset order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CSceneEdit {
    std::uint64_t offset = 0;  // where the replaced bytes start
    std::uint64_t length = 0;  // how many bytes are replaced; 0 inserts text at offset
    std::string text;          // what stands there instead
};

using CSceneEdits = std::vector<CSceneEdit>;
