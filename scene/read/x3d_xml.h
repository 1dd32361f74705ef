// The X3D XML encoding: a scanner on expat that streams a scene once and reports its nodes,
// attributes (as written, with their exact byte spans), USEs and PROTO bodies to a
// CSceneEvents; and the texts that change an attribute in place or add one. Memory stays flat:
// expat holds only the markup it is in, and no markup may exceed kMaxXmlMarkup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scene/read/byte_source.h"
#include "scene/edit/scene_edit.h"
#include "scene/read/scene_events.h"

// One tag (start tag, comment, declaration) longer than this is an error: expat would hold it
// whole. Coordinate lists that long are better kept in the classic encoding.
inline constexpr std::size_t kMaxXmlMarkup = std::size_t{4} << 20;
// Deeper nesting of elements is an error.
inline constexpr int kMaxXmlNesting = 1000;

// Reads source (X3D XML, after PeekSceneEncoding said so) to the end. False when the scene is
// not well formed XML, its root is not X3D, it declares entities (their expansion is refused
// whole rather than bounded), exceeds the limits, or could not be read; error says why and where.
// The X3D, head and Scene elements are not nodes; the children of Scene are the top-level nodes.
bool ScanX3dXml(CByteSource& source, CSceneEvents& events, CScanError& error);

// UTF-8 text as a file of charset holds it: as it is in UTF-8; else each character beyond it a
// byte of Latin-1, or a character reference (&#233;), which every charset holds.
std::string XmlInCharset(std::string_view utf8, CXmlCharset charset);
// value written between quote characters: '&', '<', '>' and the quote as entities, and tab,
// line feed and carriage return as character references (an attribute's value keeps them then).
// value is UTF-8; in a file of another charset, a character it cannot hold is a reference.
std::string XmlEscapeAttribute(std::string_view value, char quote, CXmlCharset charset = CXmlCharset::kUtf8);
// The text between an attribute's quotes decoded into UTF-8: the five predefined entities and
// character references, and the bytes of a Latin-1 file. Nothing when it holds anything else
// after '&' (an entity of the document's own).
std::optional<std::string> XmlDecodeAttribute(std::string_view raw, CXmlCharset charset = CXmlCharset::kUtf8);

// Replaces the value of an attribute (its valueOffset and value from CFieldText), keeping its
// quotes.
CSceneEdit XmlReplaceAttributeEdit(std::uint64_t valueOffset, std::size_t valueLength,
                                   std::string_view newValue, char quote,
                                   CXmlCharset charset = CXmlCharset::kUtf8);
// Adds name='value' at insertOffset (after the last attribute of the start tag: BeginNode's
// insertOffset), with a space before it.
CSceneEdit XmlInsertAttributeEdit(std::uint64_t insertOffset, std::string_view name,
                                  std::string_view value, char quote = '\'',
                                  CXmlCharset charset = CXmlCharset::kUtf8);
