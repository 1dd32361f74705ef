// Replacing a file so that it is never lost: the new content is written to a temporary file
// beside the old one and renamed over it only when complete, checked, and the old one has not
// changed meanwhile. On any failure the old file stays as it was and the temporary file is gone.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scene/read/byte_source.h"
#include "scene/edit/file_lock.h"
#include "scene/edit/resolved_file.h"
#include "scene/edit/scene_edit.h"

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
// The stamp of the file open on fd.
bool ReadFileStamp(int fd, CFileStamp* stamp, std::string* error);

// What the caller of a replace may watch and stop. The scene code knows nothing of signals: a
// program that stops on one says so through StopRequested, and holds its signals in Hold.
class CReplaceWatch {
public:
    virtual ~CReplaceWatch() = default;
    // Asked while the file is read and written, and once more just before the rename: true
    // stops the replace there, the temporary file removed and the file left as it was.
    virtual bool StopRequested() = 0;
    // Between Hold(true) and Hold(false) nothing may end the process: the temporary file is
    // being made, named, removed or renamed.
    virtual void Hold(bool held) = 0;
    // The temporary file's path once it exists, and null once it is gone or renamed: a process
    // that must end at once removes it first. Called inside a hold.
    virtual void TempFile(const char* path) = 0;
};

struct CReplaceOptions {
    // When given, the file must still match it (take it before the first read of the file, with
    // the lock held); otherwise its stamp at the call's start is used.
    const CFileStamp* expected = nullptr;
    // The file as the caller resolved it once (then path is not looked at again), and the lock
    // the caller took on it before its first read; when null, the replace resolves path and
    // takes its own. A lock is only given with its file.
    const CResolvedFile* file = nullptr;
    const CFileLock* lock = nullptr;
    // A file with other names (hard links) is refused unless this is set: the new file has
    // this name alone.
    bool breakLinks = false;
    CReplaceWatch* watch = nullptr;
    // What could not be kept of the old file (its owner, group, extended attributes), one line
    // each; the replace goes ahead.
    std::vector<std::string>* warnings = nullptr;
};

// Returned when the watch asked to stop before the rename: nothing was changed.
constexpr int kReplaceStopped = 3;

// Replaces the file path names (following symbolic links: the file linked to is replaced, the
// link stays) with what produce writes, once verify accepts it; the file keeps its permission
// bits, its extended attributes and ACLs (and owner and group where allowed). A read-only
// file, one the user may not write, and one with other names are refused. Returns 0; 1 when
// produce or verify failed, the file changed meanwhile or is being edited; 2 for the target
// refused or a fault of the system (cannot create, write, sync or rename the file);
// kReplaceStopped; with *error set to one line (the reason only).
int ReplaceFileSafely(const std::string& path, const CProduceFile& produce, const CVerifyFile& verify,
                      std::string* error, const CReplaceOptions& options = {});

// The in-place rewrite: path replaced by its rewrite with edits (gzip again when it was gzip),
// through ReplaceFileSafely; the old content is read from the locked file, never by its name
// again.
int RewriteFileInPlace(const std::string& path, const CSceneEdits& edits, const CVerifyFile& verify,
                       std::string* error, const CReplaceOptions& options = {});
