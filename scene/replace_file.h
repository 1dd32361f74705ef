// Replacing a file so that it is never lost: the new content is written to a temporary file
// beside the old one and renamed over it only when complete, checked, and the old one has not
// changed meanwhile. On any failure the old file stays as it was and the temporary file is gone.
#pragma once

#include <functional>
#include <string>

#include "scene/byte_source.h"
#include "scene/scene_edit.h"

// Writes the new content into sink; on a fault of its own (not of the sink) returns false with
// *error set.
using CProduceFile = std::function<bool(CByteSink& sink, std::string* error)>;
// Reads the complete temporary file back; false with *error set when it is not right.
using CVerifyFile = std::function<bool(const std::string& tmpPath, std::string* error)>;

// What identifies one version of a file: taken before it is first read, compared before the
// rename, so that a change by someone else in between is not overwritten.
struct CFileStamp {
    unsigned long long device = 0, inode = 0;
    long long size = 0;
    long long mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const CFileStamp&) const = default;
};
// The stamp of the file path names (following symbolic links); false with *error set.
bool ReadFileStamp(const std::string& path, CFileStamp* stamp, std::string* error);

// Replaces the file path names (following symbolic links: the file linked to is replaced, the
// link stays) with what produce writes, once verify accepts it; the file keeps its permission
// bits (and owner and group where allowed). When expected is given, the file must still match
// it (take it before the first read of the file); otherwise its stamp at the call's start is
// used. Returns 0; 1 when produce or verify failed, or the file changed meanwhile; 2 for a
// fault of the system (cannot create, write, sync or rename the file), with *error set to one
// line (the reason only).
int ReplaceFileSafely(const std::string& path, const CProduceFile& produce, const CVerifyFile& verify,
                      std::string* error, const CFileStamp* expected = nullptr);

// The in-place rewrite: path replaced by its rewrite with edits (gzip again when it was gzip),
// through ReplaceFileSafely.
int RewriteFileInPlace(const std::string& path, const CSceneEdits& edits, const CVerifyFile& verify,
                       std::string* error, const CFileStamp* expected = nullptr);
