// Which encoding a scene is written in, from its first bytes (after a UTF-8 byte order mark).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "scene/read/byte_source.h"
#include "scene/read/scene_events.h"

// The one-line refusal for anything that is no scene of ours, ready to follow "ovix-cli: FILE: ".
extern const char kNotASceneMessage[];

enum class CHeadAnswer { kScene, kNotAScene, kNeedMore };

// Looks at the first bytes of a file: "#VRML V2.0 utf8", "#X3D V3.x utf8" / "#X3D V4.x utf8",
// or XML ("<?xml", "<!--", "<!DOCTYPE", "<X3D"; the XML scanner then insists the root is X3D).
// kNeedMore while head is too short to tell and more may follow (atEnd false).
CHeadAnswer DetectSceneEncoding(std::string_view head, bool atEnd, CSceneEncoding* encoding);

// Reads the first bytes of source and tells its encoding; returns a source that gives every
// byte again from the start, or null with *error set (a read error, or kNotASceneMessage).
std::unique_ptr<CByteSource> PeekSceneEncoding(std::unique_ptr<CByteSource> source,
                                               CSceneEncoding* encoding, std::string* error);
