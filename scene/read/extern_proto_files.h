// The bodies of a scene's EXTERNPROTOs, read from the files their URLs name: local files only
// (relative to the folder of the file that declares them, gzipped too, `file.wrl#Name` or the
// file's first PROTO), their own EXTERNPROTOs in turn, within the bounds the Inlines have.
// What cannot be read is a reason, which the listing gives as the instance's "no world frame".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "scene/model/scene_model.h"

class CExternProtoFiles {
public:
    // The PROTO declaration names, read from its file; "" on success, else why not, on one line.
    // fromFile is the file that declares it.
    std::string Read(const std::string& fromFile, const CExternProtoText& declaration, CProtoDefinition* body);

private:
    struct CFile {
        std::map<std::string, CProtoDefinition, std::less<>> protos;
        std::string first;
        std::string problem;  // it could not be read: why
    };
    std::map<std::string, CFile> read_;  // by canonical path
    std::vector<std::string> open_;      // the canonical paths being read, outermost first
    std::uint64_t bytesLeft_ = 0;
    std::size_t files_ = 0;
    bool started_ = false;
};
