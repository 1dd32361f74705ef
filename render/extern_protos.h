// Coin reads the file of an EXTERNPROTO itself and, when none of its URLs can be read, refuses
// the whole scene. While one of these is alive it is Coin's fetcher instead: it reads the files
// through the scene's CSceneFiles (local regular files only, relative to the file that names
// them, never one that leads back to itself), and for a PROTO that cannot be read stands in an
// empty one with the declared interface, named in one message, so that the rest of the scene
// is drawn.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CSceneFiles;
class SoBase;

class CExternProtoFetcher {
public:
    // files reads the PROTO files, and tells this of each file it reads, whose EXTERNPROTO
    // declarations give the interfaces (Declare).
    explicit CExternProtoFetcher(CSceneFiles& files);
    CExternProtoFetcher(const CExternProtoFetcher&) = delete;
    CExternProtoFetcher& operator=(const CExternProtoFetcher&) = delete;
    ~CExternProtoFetcher();

    // What was read or made for the PROTOs, referenced: it must live as long as the scene.
    std::vector<SoBase*> TakeKept();
    void Declare(const std::string& path);
    std::vector<std::string> TakeMessages();

    struct CState;

private:
    std::unique_ptr<CState> m_state;
};
