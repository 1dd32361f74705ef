// PROTO instances written out as the plain nodes they make, before a reader that copies a
// PROTO's body for every instance it meets, bodies of other PROTOs included, sees them: a chain
// of PROTOs each using the one before would cost it the square of the chain's length.
//
// Each distinct instance (a PROTO with the same field values) is written once, DEF'd inside a
// Switch that draws nothing, and every instance of it becomes a USE: the text grows with the
// distinct nodes made and stays as shallow as the file was. Only PROTOs that draw the same
// either way are written out: one root node, fields only (no events), no ROUTE, Script, sensor
// of time, light, bindable node or PROTO inside the body, no instance named in a ROUTE. The
// others are left to the reader, as are the PROTOs they use. Lines stay where they were.
// Standard library only.
#pragma once

#include <string>

// True with the text in out when any instance was written out; false (out untouched) when
// none could be, or when the result would be past maxBytes or nested deeper than maxNesting
// braces and brackets.
bool FlattenProtos(const std::string& text, std::string& out, std::size_t maxBytes, int maxNesting);
