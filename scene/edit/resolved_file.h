// A file named by a path, its symbolic links resolved once: the real folder held open and the
// file's name in it. Every later step of an edit (lock, stamp, read, the new file beside it, its
// read-back and the rename) goes through this folder and name with openat, never through the
// path again, so that a link retargeted meanwhile cannot send one step to another file.
#pragma once

#include <sys/stat.h>

#include <string>

class CResolvedFile {
public:
    CResolvedFile() = default;
    CResolvedFile(const CResolvedFile&) = delete;
    CResolvedFile& operator=(const CResolvedFile&) = delete;
    ~CResolvedFile();

    // Follows each symbolic link of path (relative ones from their own folder) and opens the
    // folder the file is in. False with *error set (the reason only).
    bool Resolve(const std::string& path, std::string* error);

    int Folder() const { return m_folder; }
    const std::string& FolderPath() const { return m_folderPath; }
    const std::string& Name() const { return m_name; }
    // The real path, for messages and for whoever must name it.
    std::string Path() const;

    // name in the folder (the file's own when empty), opened with flags and never through a
    // symbolic link; -1 with errno set.
    int Open(int flags, const std::string& name = {}) const;
    // The file's status as it is now at its name (a link put there is not followed); false with
    // errno set.
    bool Stat(struct stat* st) const;

private:
    int m_folder = -1;
    std::string m_folderPath;
    std::string m_name;
};
