// The files a scene's Inlines bring in: read once each (local files only, relative to the folder
// of the file that names them, gzipped too), with their own Inlines in turn, within bounds; and
// the Viewpoints in them named by a path of Inlines (House/Door, 2.1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/model/scene_model.h"
#include "scene/model/viewpoint_world.h"

// Deeper Inlines are not followed; beyond so many bytes in all (what one gzip file may expand
// to), or so many files, neither.
inline constexpr int kMaxInlineDepth = 32;
inline constexpr std::uint64_t kMaxInlineBytes = std::uint64_t{64} << 30;
inline constexpr std::size_t kMaxInlineFiles = 10000;

// Fills in each CInlineRef of model (read from model.path), and of the files it reads. notes gets
// one line for each Inline not followed and why (a URL that is not a local file, once each; a
// missing or unreadable file; a loop; a bound reached), ready to follow "ovix-cli: ".
void FollowInlines(CSceneModel& model, std::vector<std::string>* notes);

// The URLs of an Inline's url field as written (classic strings, or an XML attribute's).
std::vector<std::string> InlineUrls(std::string_view written, CSceneEncoding encoding);

// A Viewpoint of an inlined file: the Inlines that lead to it, outermost first, and the
// selector that names it in its own file.
struct CInlineTarget {
    std::vector<const CInlineRef*> chain;
    std::string local;
};

// -1: selector names a Viewpoint of the scene itself (or nothing), to be looked up as before;
// 0: one of an inlined file (*target set); 1: refused, *error set (a name that means two
// Viewpoints, listing them; an Inline the path does not have...).
int ResolveInlineSelector(const CSceneModel& model, std::string_view selector, CInlineTarget* target,
                          std::string* error);

// The map from the innermost inlined file's world to the scene's, or nothing with *why set.
std::optional<CAffine> InlineMap(const CSceneModel& model, const CInlineTarget& target, std::string* why);

// Every place in the tree where the file of this canonical path is inlined, as "file:line:col".
std::vector<std::string> InlinePlaces(const CSceneModel& model, const std::string& canonical);
