// The classic encoding's scanner (VRML97 "#VRML V2.0 utf8", X3D "#X3D V3.x/V4.0 utf8"): streams
// the bytes of a CByteSource once and reports the nodes, fields, USEs and PROTO bodies to a
// CSceneEvents. It holds only the token it is on and the value of the field it is in (up to
// kMaxHeldValue), so memory stays flat whatever the file's size.
#pragma once

#include <cstddef>
#include <string>

#include "scene/read/byte_source.h"
#include "scene/read/scene_events.h"

// Longer values (a huge coordinate list, a 2 GiB string) are skipped, reported as not held.
inline constexpr std::size_t kMaxHeldValue = 1 << 20;
// Longer names or numbers are an error: no real scene has them.
inline constexpr std::size_t kMaxWordLength = 1 << 16;
// Deeper nesting of nodes and PROTOs is an error.
inline constexpr int kMaxNesting = 1000;

// False when the scene is not well formed (error says where and why) or could not be read.
bool ScanClassic(CByteSource& source, CSceneEncoding encoding, CSceneEvents& events, CScanError& error);
