// Every file a scene reads, for whoever copies a scene elsewhere: the scene itself, the files its
// Inlines and EXTERNPROTOs name (and theirs in turn), and those of its url fields (textures,
// sounds, movies, scripts, a Background's images). Local files only, named relative to the file
// that names them; each read once, within the bounds the Inlines have. Also the node types met,
// for whoever needs to know what a scene is made of.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

struct CSceneFileEntry {
    std::string path;       // as it can be opened: the scene's own name, or relative to it
    std::string canonical;  // with every link resolved
    bool scene = false;     // read as a scene (the scene, an Inline, an EXTERNPROTO's file)
    bool absolute = false;  // named by an absolute path (or a file:// URL), not relative to its file
};

struct CSceneFileList {
    std::vector<CSceneFileEntry> files;  // the scene first
    std::set<std::string> nodeTypes;     // of every scene file read
    std::map<std::string, std::string> sceneDefs;  // the scene file's DEF names, each its first node's type
    std::vector<std::string> notes;      // one line each: a file named but not there, a bound hit
    std::vector<std::string> remote;     // URLs that name no local file (http:, urn:...), once each
};

// 0, or 1 with *error set as LoadScene sets it (ready to follow "ovix-cli: FILE") when the scene
// itself cannot be read; the files it names that cannot be read are notes.
int ListSceneFiles(const std::string& path, CSceneFileList& list, std::string* error);
