/*
 * Resolves a path once with realpath into an open descriptor for its real folder and a bare name,
 * so later opens and stats go through openat and fstatat on that folder. The object owns the
 * descriptor and closes it in its destructor.
 */
#include "scene/edit/resolved_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

CResolvedFile::~CResolvedFile()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

bool CResolvedFile::Resolve(const std::string& path, std::string* error)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        *error = std::strerror(errno);
        return false;
    }
    const std::string real = resolved;
    std::free(resolved);
    const std::size_t slash = real.rfind('/');
    // realpath gives an absolute path, so a slash is found; a file at the root, e.g. "/a", has
    // slash 0 and gets folder "/" and name "a".
    std::string folder = real.substr(0, slash == 0 ? 1 : slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    // The old folder is closed only once the new one is open, so a failed Resolve leaves the
    // object as it was.
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = fd;
    m_folderPath = std::move(folder);
    m_name = real.substr(slash + 1);
    return true;
}

std::string CResolvedFile::Path() const
{
    return m_folderPath + (m_folderPath == "/" ? "" : "/") + m_name;
}

int CResolvedFile::Open(int flags, const std::string& name) const
{
    // O_NOFOLLOW refuses a link at the name itself; the 0600 mode matters only when flags include
    // O_CREAT.
    return ::openat(m_folder, (name.empty() ? m_name : name).c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                    0600);
}

bool CResolvedFile::Stat(struct stat* st) const
{
    return ::fstatat(m_folder, m_name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}
