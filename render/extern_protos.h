// Coin reads the file of an EXTERNPROTO itself and, when none of its URLs can be read, refuses
// the whole scene. While one of these is alive it is Coin's fetcher instead: it reads the files
// as Coin would (local files only, found through SoInput's directories), and for a PROTO that
// cannot be read stands in an empty one with the declared interface, named in one message, so
// that the rest of the scene is drawn.
#pragma once

#include <memory>
#include <string>
#include <vector>

class SoBase;

class CExternProtoFetcher {
public:
    // scenePath: the file being read, whose EXTERNPROTO declarations give the interfaces.
    explicit CExternProtoFetcher(std::string scenePath);
    CExternProtoFetcher(const CExternProtoFetcher&) = delete;
    CExternProtoFetcher& operator=(const CExternProtoFetcher&) = delete;
    ~CExternProtoFetcher();

    // What was read or made for the PROTOs, referenced: it must live as long as the scene.
    std::vector<SoBase*> TakeKept();
    std::vector<std::string> TakeMessages();

    struct CState;

private:
    std::unique_ptr<CState> m_state;
};
