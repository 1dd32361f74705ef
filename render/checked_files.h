// What the Preview's trial (ovix-render --vet, in a process of its own) read of a scene: each
// file's path as the reader resolved it and its stamp when it was opened. The Preview then reads
// those files only in the versions the trial read: a file renamed over or rewritten after the
// trial is not read (scene/edit/replace_file.h has the stamp).
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "scene/edit/replace_file.h"

using CCheckedFiles = std::map<std::string, CFileStamp, std::less<>>;

// One record a file: "dev ino size msec mnsec csec cnsec length path\n", the path's bytes as they
// are, so that any name survives.
std::string WriteCheckedFiles(const CCheckedFiles& files);
// False when text is not such records, whole.
bool ReadCheckedFiles(std::string_view text, CCheckedFiles* files);
