// The streaming rewriter: every byte of a scene copied through, the edits put in their places.
// Memory stays the same whatever the scene's size.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "scene/read/byte_source.h"
#include "scene/edit/scene_edit.h"

// Copies source to sink with edits applied; the edits may come in any order but must not
// overlap and must lie within the stream (an edit at its very end appends). Does not Finish()
// sink. False with *error set on a read or write error or on edits that do not fit.
bool RewriteStream(CByteSource& source, const CSceneEdits& edits, CByteSink& sink,
                   std::string* error);

// The stream RewriteStream would write, read on demand: source's bytes with edits in their
// places, in source's own chunks and the edits' texts, never the whole scene at once. An edit
// beyond the end, or edits that overlap, end it with an error.
std::unique_ptr<CByteSource> MakeEditedSource(std::unique_ptr<CByteSource> source, CSceneEdits edits);

// Opens path, rewrites it into out with edits, compressed again when the file is gzip, and
// finishes out. Returns 0, or 1 for a fault of the input (cannot open or read it, edits past its
// end) or 2 for one of the output, with *error set (the reason only). When stop says so, reading
// ends there (status 1, "stopped").
int RewriteSceneFile(const std::string& path, const CSceneEdits& edits, CByteSink& out,
                     std::string* error, const std::function<bool()>& stop = {});
// The same for a source already open (the locked file, read by position).
int RewriteScene(std::unique_ptr<CByteSource> source, const CSceneEdits& edits, CByteSink& out,
                 std::string* error, const std::function<bool()>& stop = {});
