// Where the renderer's outputs may go, and how each is put there. Every output (a picture, a
// contact sheet, a folder's pictures, a tour's frames, a video) passes the one check and is
// written by the one writer: never over a file the scene reads, never through a symbolic link
// in a folder of names we chose, never over a file of another kind unless --force; written
// beside its place and renamed over it, so that an old file stays whole on any failure.
#pragma once

#include <string>
#include <vector>

enum class EOutputKind { Picture, Video };

struct COutputRules {
    EOutputKind kind = EOutputKind::Picture;
    bool force = false;  // an existing file of another kind is replaced too
    // The user gave this name: a symbolic link there is followed (it stays a link to the new
    // file), and a device or pipe is written into. A name we made up inside a folder is
    // refused when it is a link or anything but a regular file.
    bool named = true;
};

// Empty when the output may go to path, else why not ("it is the scene file itself"): read
// holds the scene (first) and the files it reads.
std::string RefuseOutput(const std::string& path, const COutputRules& rules, const std::vector<std::string>& read);

// A new file beside the output's place, renamed over it by Commit; until then it is removed
// by the destructor, and by the handlers of render/temporary_files.h on a signal.
class COutputFile {
public:
    COutputFile() = default;
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;
    ~COutputFile();

    // Opens the file to write for path: a temporary file (.ovix-XXXXXX, then suffix, say
    // ".mp4" for an encoder that goes by the name) in the folder of path's final place, or a
    // device or pipe the user named itself. False with the reason in error.
    bool Open(const std::string& path, bool named, const std::string& suffix, std::string& error);
    int Fd() const { return m_fd; }
    // The name being written: the temporary file's, or the device's.
    const std::string& WritingPath() const { return m_writing; }
    // Syncs the file, gives it the old file's permissions (a new file's when there was none)
    // and renames it over its place. A name we made up that became a link or anything but a
    // regular file meanwhile is refused, not replaced.
    bool Commit(std::string& error);

private:
    void Discard();

    int m_fd = -1;
    int m_handle = -1;  // in the list of temporary files
    bool m_direct = false;  // a device or pipe: nothing to rename
    bool m_named = true;
    std::string m_target;
    std::string m_writing;
};
