#include "render/video_encoder.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "render/output_files.h"
#include "text/printable.h"

namespace {

constexpr std::size_t kKeptOutput = 16384;  // of what a tool prints: its last lines say why

// The program of that name on PATH, or nothing.
std::string OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/bin:/bin";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string dir(dirs.substr(0, colon));
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return {};
}

// Runs program with args, standard input empty, and collects what it prints (standard output
// and error together, the last kKeptOutput bytes). It dies with this process. Its exit status,
// or -1 when it could not run or died of a signal.
int RunTool(const std::string& program, std::vector<std::string> args, std::string& printed) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe after a fork of a process with threads.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        const int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (none >= 0) ::dup2(none, STDIN_FILENO);
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        return -1;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        printed.append(buffer, static_cast<std::size_t>(got));
        if (printed.size() > 2 * kKeptOutput) printed.erase(0, printed.size() - kKeptOutput);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Why a tool failed, in a few words of its own: a full disk by name, else its last line.
std::string Reason(const std::string& printed, int status) {
    if (printed.find("No space left on device") != std::string::npos) return "No space left on device";
    std::string_view text(printed);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    const std::size_t newline = text.find_last_of('\n');
    std::string last(newline == std::string_view::npos ? text : text.substr(newline + 1));
    if (last.size() > 160) last = last.substr(0, 157) + "...";
    if (!last.empty()) return Printable(last);
    return status < 0 ? std::string("it could not run or was stopped") : "status " + std::to_string(status);
}

// OUT's extension, by which ffmpeg picks the container (".mp4"); nothing for a name without one.
std::string Extension(const std::string& out) {
    const std::size_t slash = out.rfind('/');
    const std::size_t dot = out.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == out.size()) return {};
    const std::string extension = out.substr(dot);
    for (std::size_t i = 1; i < extension.size(); ++i) {
        const char c = extension[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) || i > 8) return {};
    }
    return extension;
}

}  // namespace

std::string EncodeVideo(const CVideoRequest& request) {
    const std::string where = "; the frames are in " + request.folder;
    const std::string ffmpeg = OnPath("ffmpeg");
    if (ffmpeg.empty()) return "--video: ffmpeg is not installed (Debian package ffmpeg)" + where;
    const std::string ffprobe = OnPath("ffprobe");
    if (ffprobe.empty()) return "--video: ffprobe, which checks the video, is not installed (Debian package ffmpeg)" + where;

    COutputFile file;
    std::string error;
    if (!file.Open(request.out, true, Extension(request.out), error)) return "cannot write " + request.out + ": " + error;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.17g", request.fps);
    // The folder's own '%' is not part of the pattern.
    std::string pattern;
    for (const char c : request.folder) pattern += c == '%' ? std::string("%%") : std::string(1, c);
    char frames[32];
    std::snprintf(frames, sizeof frames, "/frame%%0%dd.png", request.digits);
    pattern += frames;
    std::string printed;
    const int status = RunTool(ffmpeg, {"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-framerate", rate,
                                        "-start_number", "1", "-i", pattern, "-frames:v", std::to_string(request.count),
                                        "-pix_fmt", "yuv420p", "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2",
                                        file.WritingPath()},
                               printed);
    if (status != 0) return "--video: ffmpeg could not make " + request.out + ": " + Reason(printed, status) + where;

    // Read back: the frames of this run, at their size padded to even.
    printed.clear();
    const int probed = RunTool(ffprobe, {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                         "-show_entries", "stream=width,height,nb_read_frames", "-of", "csv=p=0",
                                         file.WritingPath()},
                               printed);
    long long width = 0, height = 0, count = 0;
    const bool read = probed == 0 && std::sscanf(printed.c_str(), "%lld,%lld,%lld", &width, &height, &count) == 3;
    const long long wantWidth = (request.width + 1) / 2 * 2, wantHeight = (request.height + 1) / 2 * 2;
    if (!read) return "--video: the video ffmpeg made cannot be read back: " + Reason(printed, probed) + where;
    if (width != wantWidth || height != wantHeight || count != request.count) {
        return "--video: the video ffmpeg made has " + std::to_string(count) + " frames of " + std::to_string(width) +
               "x" + std::to_string(height) + ", not " + std::to_string(request.count) + " of " +
               std::to_string(wantWidth) + "x" + std::to_string(wantHeight) + "; not written" + where;
    }
    if (!file.Commit(error)) return "cannot write " + request.out + ": " + error;
    return {};
}
