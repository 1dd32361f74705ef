// Finding a listed Viewpoint again in its file, which may have changed since it was listed: a
// listing number is only good for the very version of the file it was taken from.
#pragma once

#include <cstdint>
#include <string>

#include "scene/edit/replace_file.h"
#include "scene/model/scene_model.h"

// One version of a file: its stamp and a digest of its bytes, so that an edit that keeps size
// and time (or a copy over it) still counts as a change.
struct CFileVersion {
    CFileStamp stamp;
    std::uint64_t digest = 0;
    bool operator==(const CFileVersion&) const = default;
};
// false with *error set (the reason only).
bool ReadFileVersion(const std::string& path, CFileVersion* version, std::string* error);

// What identifies a listing entry: its DEF name, else its description, position as written and
// kind of node; and what the listing called it.
struct CListedViewpoint {
    int number = 0;      // the listing's, from 1
    std::string def;
    bool hasDescription = false;
    std::string description;
    std::string position;  // its numbers on one line, the default when absent
    std::string type;
    std::string label;     // `Viewpoint 2 DEF Side, line 3: "Side"`, the listing's words
};
CListedViewpoint ListedViewpoint(const CSceneModel& model, int number);

// The listing number in now of the node listed as listed. unchanged: now is the very version it
// was listed from, so its number holds. Otherwise the one node with its DEF name, or with no
// DEF name and the same description and position; 0 with *error naming the candidates when
// there is none or more than one.
int FindListedViewpoint(const CSceneModel& now, const CListedViewpoint& listed, bool unchanged,
                        std::string* error);
