/*
 * Builds the --web page folder for a scene. It lists the files the scene reads and loads its
 * model, then checks that the output place may be written. It fills a hidden temporary folder
 * beside that place with the scene's files under scene/, the runtime's files under x_ite/ and a
 * generated index.html. Only when all of these are written does the temporary folder take the
 * output's name: by a plain rename when nothing is there, or by an atomic exchange with an older
 * page or empty folder, which is then removed. Each failure after the temporary folder exists
 * returns through one path that deletes it.
 */
#include "web/web_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "calc/precise_orientation.h"
#include "scene/edit/read_by_scene.h"
#include "scene/model/scene_model_load.h"
#include "scene/model/viewpoint_pick.h"
#include "scene/read/inline_files.h"
#include "scene/read/scene_file_list.h"
#include "web/page_text.h"
#include "web/runtime_files.h"

namespace fs = std::filesystem;

namespace {

// Callers pass errno straight after the failing call, before another call can change it.
std::string Why(int error) { return std::strerror(error); }

// Copies a file's bytes as they are (a gzipped scene stays gzipped); false with error set.
bool CopyFile(const std::string& from, const std::string& to, std::string& error) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0) {
        error = from + ": " + Why(errno);
        return false;
    }
    // O_CREAT with O_EXCL fails when the target already exists, even as a symbolic link, so a copy
    // only ever creates a new file.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        error = to + ": " + Why(errno);
        ::close(in);
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    // Reads until read returns 0 at end of file; an interrupted read is retried, and any other
    // error ends the copy.
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            error = from + ": " + Why(errno);
            ok = false;
            break;
        }
        // write may take fewer bytes than asked, so this loop resumes at done until the chunk is
        // out; a zero-byte write counts as a failure.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                error = to + ": " + Why(errno);
                ok = false;
                break;
            }
            done += put;
        }
        // The break above leaves only the write loop; this one leaves the read loop.
        if (!ok) break;
    }
    ::close(in);
    // close can report a write error that was deferred; it is reported only when nothing failed
    // earlier, so the first error is the one kept.
    if (::close(out) != 0 && ok) {
        error = to + ": " + Why(errno);
        ok = false;
    }
    return ok;
}

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
    // The same exclusive create as CopyFile; with empty text it leaves an empty file. If the open
    // fails, the loop never runs and the open's errno is reported.
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t put = ::write(out, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        ok = put > 0;
        if (ok) done += static_cast<std::size_t>(put);
    }
    if (!ok) error = path + ": " + Why(errno);
    if (out >= 0 && ::close(out) != 0 && ok) {
        error = path + ": " + Why(errno);
        ok = false;
    }
    return ok;
}

// The folder holds a page this program wrote: its index.html (not a link) says so.
bool IsOlderPage(const std::string& folder) {
    // O_NOFOLLOW makes an index.html that is a symbolic link fail to open, so such a folder never
    // counts as an older page.
    const int in = ::open((folder + "/index.html").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0) return false;
    // At most 511 bytes go into a zeroed buffer, which keeps it NUL-terminated for strstr; the
    // mark must appear before any NUL byte in that span.
    char start[512] = {};
    const ssize_t got = ::read(in, start, sizeof start - 1);
    ::close(in);
    return got > 0 && std::strstr(start, kPageGenerator) != nullptr;
}

// Empty when the page may go to out, else why not.
std::string RefuseFolder(const std::string& out, bool force, const std::vector<std::string>& read,
                         const std::vector<std::string>& canonical) {
    struct stat info {};
    // lstat examines the name itself rather than what a link points to. A missing name is
    // accepted, and any other error refuses.
    if (::lstat(out.c_str(), &info) != 0) {
        if (errno != ENOENT) return Why(errno);
        return {};
    }
    if (S_ISLNK(info.st_mode)) return "it is a symbolic link; name the folder itself";
    if (std::string why = ReadByTheScene(out, read); !why.empty()) return why;
    if (!S_ISDIR(info.st_mode)) return "it is not a folder";
    char resolved[PATH_MAX];
    if (::realpath(out.c_str(), resolved) == nullptr) return Why(errno);
    // The trailing slash makes "/w/page" match "/w/page/x" but not "/w/pages/x"; the index pairs
    // canonical with read, and entry 0 is the scene file.
    const std::string inside = std::string(resolved) + "/";
    for (std::size_t i = 0; i < canonical.size(); ++i) {
        if (canonical[i].starts_with(inside)) {
            return i == 0 ? "it holds the scene file itself" : "it holds a file the scene reads (" + read[i] + ")";
        }
    }
    std::error_code error;
    // An empty folder is accepted without force. If is_empty fails, the folder falls through to
    // the page check.
    if (fs::is_empty(out, error) && !error) return {};
    if (!IsOlderPage(out)) return "it is a folder that is not a page of ovix-cli --web; not replaced";
    if (!force) return "it holds an older page (--force replaces it)";
    return {};
}

// Where the file goes in the page, relative to its scene/ folder: its path from the folder that
// holds all the scene's files, as the browser resolves the URLs between them.
std::vector<std::string> PlacesInPage(const std::vector<std::string>& paths) {
    // front() needs at least one path. root starts at the first file's folder and climbs until
    // every file lies under it. For /w/a/s.x3d, /w/a/tex/t.png and /w/b/m.wrl, root climbs from
    // /w/a to /w, giving a/s.x3d, a/tex/t.png and b/m.wrl.
    std::vector<fs::path> full;
    for (const std::string& path : paths) full.push_back(fs::absolute(path).lexically_normal());
    fs::path root = full.front().parent_path();
    const auto outside = [&](const fs::path& path) {
        const fs::path relative = path.lexically_relative(root);
        // An empty relative path means lexically_relative could not relate the two paths, such as
        // with different root names.
        return relative.empty() || *relative.begin() == "..";
    };
    for (const fs::path& path : full) {
        while (root != root.root_path() && outside(path)) root = root.parent_path();
    }
    std::vector<std::string> out;
    for (const fs::path& path : full) out.push_back(path.lexically_relative(root).string());
    return out;
}

// A URL path: each byte that is not plainly safe in one percent-escaped.
std::string UrlPath(const std::string& path) {
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // Letters, digits and /-._~ pass through; anything else is escaped byte by byte, so a
        // space becomes %20 and each byte of a UTF-8 character gets its own escape.
        if (std::isalnum(byte) || std::strchr("/-._~", c) != nullptr) {
            out += c;
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            out += escape;
        }
    }
    return out;
}

std::vector<CPageTour> ToursOf(const CSceneFileList& list, const std::vector<CViewpointPick>& picks) {
    std::vector<CPageTour> tours;
    // True only when the DEF name exists with exactly that node type.
    const auto is = [&](const std::string& name, const char* type) {
        const auto found = list.sceneDefs.find(name);
        return found != list.sceneDefs.end() && found->second == type;
    };
    for (const auto& [name, type] : list.sceneDefs) {
        // A tour needs a Viewpoint DEF such as Walk plus WalkClock as a TimeSensor, WalkPosition
        // as a PositionInterpolator and WalkOrientation as an OrientationInterpolator.
        if (type != "Viewpoint" || !is(name + "Clock", "TimeSensor") ||
            !is(name + "Position", "PositionInterpolator") || !is(name + "Orientation", "OrientationInterpolator")) {
            continue;
        }
        CPageTour tour{name, {}};
        for (const CViewpointPick& pick : picks) {
            // The selector comes from the first pick with this DEF whose index holds no '.'; with
            // none, it stays empty.
            if (pick.index.find('.') == std::string::npos && pick.def == name) {
                tour.selector = pick.index;
                break;
            }
        }
        tours.push_back(tour);
    }
    return tours;
}

// Removes a folder this run made, whatever is in it.
void RemoveTree(const std::string& path) {
    std::error_code error;
    // Errors are ignored because the error_code overload does not throw and there is nothing more
    // to report.
    fs::remove_all(path, error);
}

}  // namespace

// Everything that can refuse (status 1 for the scene, status 2 for the folder or runtime) is
// checked before anything is written.
int WriteWebFolder(const CWebRequest& request, std::vector<std::string>& messages) {
    CSceneFileList list;
    std::string error;
    if (ListSceneFiles(request.scene, list, &error) != 0) {
        messages.push_back(request.scene + error);
        return 1;
    }
    CSceneModel model;
    if (LoadScene(request.scene, model, &error) != 0) {
        messages.push_back(request.scene + error);
        return 1;
    }
    std::vector<std::string> notes;
    FollowInlines(model, &notes);
    const std::vector<CViewpointPick> picks = AllViewpointPicks(model);
    for (const std::string& note : list.notes) messages.push_back(note);
    for (const std::string& url : list.remote) {
        messages.push_back(url + ": not a local file, not copied; the page asks the network for it");
    }

    // Every file read is kept safe from the output; those named by an absolute path cannot be
    // reached from a page served from its folder, and are not copied.
    std::vector<std::string> read, canonical, copied;
    // read and canonical keep every entry in the same order, so RefuseFolder's index i names the
    // same file in both. copied holds only the relative ones.
    for (const CSceneFileEntry& file : list.files) {
        read.push_back(file.path);
        canonical.push_back(file.canonical);
        if (!file.absolute) {
            copied.push_back(file.path);
        } else {
            messages.push_back(file.path + ": named by an absolute path, which the page cannot reach; not copied");
        }
    }
    std::string out = request.out;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    if (const std::string why = RefuseFolder(out, request.force, read, canonical); !why.empty()) {
        messages.push_back("--web " + request.out + ": " + why + "; not written");
        return 2;
    }
    // An empty list is taken to mean the runtime is missing.
    const std::vector<std::string> runtimeFiles = RuntimeFilesFor(request.runtime, list.nodeTypes, copied);
    if (runtimeFiles.empty()) {
        messages.push_back("--web: the X3D runtime is not installed beside ovix-cli (" +
                           (request.runtime.empty() ? std::string("no x_ite folder") : request.runtime) +
                           "); build with npm at hand");
        return 2;
    }

    CPageText page;
    page.title = request.title.empty() ? fs::path(request.scene).filename().string() : request.title;
    page.width = request.width;
    page.height = request.height;
    page.transitions = request.transitions;
    const std::vector<std::string> places = PlacesInPage(copied);
    // For a first place of "a/my scene.x3d", this gives "scene/a/my%20scene.x3d", relative to
    // index.html.
    page.sceneUrl = UrlPath("scene/" + places.front());
    for (const CViewpointPick& pick : picks) {
        CPageViewpoint v;
        v.selector = pick.index;
        v.label = ViewpointPickLabel(pick);
        // Only picks with a world camera carry a position and orientation; the others keep
        // CPageViewpoint's defaults and drawn stays unset.
        if (pick.world) {
            const CWorldCamera& world = *pick.world;
            v.drawn = true;
            v.position[0] = world.position.x;
            v.position[1] = world.position.y;
            v.position[2] = world.position.z;
            // The orientation comes from the eye point, a point one direction step ahead, and the
            // up vector.
            const CAxisAngle turn = PreciseOrientation(world.position, world.position.Add(world.direction), world.up);
            v.orientation[0] = turn.axis.x;
            v.orientation[1] = turn.axis.y;
            v.orientation[2] = turn.axis.z;
            v.orientation[3] = turn.angle;
            v.fieldOfView = pick.fieldOfView;
            v.orthoHeight = pick.orthoHeight;
        }
        page.viewpoints.push_back(v);
    }
    page.tours = ToursOf(list, picks);

    // Made beside the folder's place, so that the rename cannot cross file systems.
    const fs::path outPath(out);
    // For "site/page" the temporary name is "site/.ovix-web-XXXXXX"; for a bare "page" it is made
    // in the working folder.
    const std::string parent = outPath.has_parent_path() ? outPath.parent_path().string() + "/" : std::string();
    std::string temporary = parent + ".ovix-web-XXXXXX";
    // mkdtemp replaces the XXXXXX in the string's own buffer, so temporary then holds the real
    // name.
    if (::mkdtemp(temporary.data()) == nullptr) {
        messages.push_back("--web " + request.out + ": " + Why(errno) + "; not written");
        return 2;
    }
    // mkdtemp makes it for its owner alone; a page is for others to read, as a new folder is.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temporary.c_str(), 0777 & ~mask);
    // Deletes the partial tree and yields status 2; every failure from here on returns through it.
    const auto fail = [&](const std::string& why) {
        RemoveTree(temporary);
        messages.push_back("--web " + request.out + ": cannot write " + why + "; not written");
        return 2;
    };
    // With no stopRequested set, the writing is never stopped. It is asked before each file and
    // once after index.html.
    const auto stopped = [&] { return request.stopRequested && request.stopRequested(); };
    std::error_code made;
    for (std::size_t i = 0; i < copied.size(); ++i) {
        if (stopped()) return fail("(stopped)");
        // These are the same places used for sceneUrl, so the URLs between the scene's files
        // resolve as they did on disk.
        const fs::path to = fs::path(temporary) / "scene" / places[i];
        // made is reused, and each create_directories call clears it on success.
        fs::create_directories(to.parent_path(), made);
        if (made) return fail(to.parent_path().string() + ": " + made.message());
        if (!CopyFile(copied[i], to.string(), error)) return fail(error);
    }
    for (const std::string& file : runtimeFiles) {
        if (stopped()) return fail("(stopped)");
        const fs::path to = fs::path(temporary) / "x_ite" / file;
        fs::create_directories(to.parent_path(), made);
        if (made) return fail(to.parent_path().string() + ": " + made.message());
        if (!CopyFile(request.runtime + "/" + file, to.string(), error)) return fail(error);
    }
    if (!WriteText(temporary + "/index.html", PageHtml(page), error)) return fail(error);
    if (stopped()) return fail("(stopped)");

    // In place: a new folder by a rename; an older page (or an empty folder) swapped with the new
    // one in one step, then removed.
    struct stat info {};
    // Any lstat failure is taken as absence here, because RefuseFolder already refused errors
    // other than ENOENT.
    if (::lstat(out.c_str(), &info) != 0) {
        if (::rename(temporary.c_str(), out.c_str()) != 0) return fail(out + ": " + Why(errno));
        return 0;
    }
    // RENAME_EXCHANGE swaps both names in one step, so out never lacks a complete folder;
    // afterwards temporary names the old content.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE) != 0) {
        return fail(out + ": " + Why(errno));
    }
    // Removal errors are ignored, so the status stays 0 even if the older page is only partly
    // removed.
    RemoveTree(temporary);
    return 0;
}
