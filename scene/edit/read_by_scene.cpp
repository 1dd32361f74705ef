/*
 * Matches path against each file the scene reads by device and inode, so another name for the same
 * file is caught.
 */
#include "scene/edit/read_by_scene.h"

#include <sys/stat.h>

std::string ReadByTheScene(const std::string& path, const std::vector<std::string>& read) {
    struct stat target {};
    // A path that cannot be stat'ed clashes with nothing.
    if (::stat(path.c_str(), &target) != 0) return {};  // a new file
    for (const std::string& file : read) {
        struct stat other {};
        if (::stat(file.c_str(), &other) == 0 && other.st_dev == target.st_dev && other.st_ino == target.st_ino) {
            // The first entry is the scene itself.
            return file == read.front() ? "it is the scene file itself" : "the scene reads it (" + file + ")";
        }
    }
    return {};
}
