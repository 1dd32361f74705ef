// ovix-cli --scene: list a scene's Viewpoints, aim one or add one, on standard output or in place.
#pragma once

#include "cli/options.h"
#include "cli/output.h"
#include "scene/edit/file_lock.h"
#include "scene/edit/read_back.h"
#include "scene/edit/replace_file.h"
#include "scene/edit/scene_edit.h"

#include <functional>
#include <string>

// The exit status: 0, 1 for a fault of the input, 2 for one of the output or the system.
int RunScene(const CCliOptions& options, COutput& output);

// The scene at path (shown as shown in messages) rewritten with edits to standard output, with
// the file locked (held, when given, is the lock taken before the first read; else it is taken
// here): the file is checked against stamp, taken before the scene was first read, the rewrite
// read back as readBack says over the file's own bytes, the stamp checked again, and only then
// the file read once more and written out with the edits. 0; 1 when the file changed meanwhile
// or cannot be read; 2 when the rewrite does not read back right or the output cannot be
// written. Nothing goes out unless all is well.
int StreamEditedScene(const std::string& path, const std::string& shown, const CFileStamp& stamp,
                      const CSceneEdits& edits, const CReadBack& readBack, COutput& output,
                      const CFileLock* held = nullptr);

// An edit of the scene file itself as ovix-cli makes one (shown as shown in messages): a signal
// stops it before the rename, --break-links is honoured, the warnings and the failure are said in
// a line each. edit does it with the replace options given and sets its error line.
int EditSceneInPlace(const CCliOptions& options, const std::string& shown,
                     const std::function<int(const CReplaceOptions&, std::string*)>& edit);
