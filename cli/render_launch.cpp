#include "cli/render_launch.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

bool WantsRender(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--") return false;
        if (arg == "--render" || arg.starts_with("--render=")) return true;
        // The values of options that take one are not options themselves.
        if (arg == "--description" || arg == "--digits" || arg == "--fov" || arg == "--jobs" ||
            arg == "--size" || arg == "--scene" || arg == "--viewpoint" || arg == "--ortho") {
            ++i;
        }
    }
    return false;
}

namespace {

// Installed, the helper is in libexec beside bin; in the build folder, beside ovix-cli.
std::string FindHelper() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    std::string dir(self, static_cast<std::size_t>(length));
    dir.erase(dir.rfind('/') + 1);
    for (const std::string& candidate : {dir + OVIX_RENDER_HELPER_FROM_BIN, dir + "ovix-render"}) {
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return dir + OVIX_RENDER_HELPER_FROM_BIN;
}

// The environment for the helper: ours, with the audit module beside the helper added to
// LD_AUDIT when it is there (it spares the helper a page fault per page that the dynamic
// linker relocates in Mesa's libraries; see render/prefault_audit.cpp).
std::vector<std::string> HelperEnvironment(const std::string& helper) {
    std::vector<std::string> environment;
    std::string audit = helper.substr(0, helper.rfind('/') + 1) + "ovix-prefault.so";
    if (::access(audit.c_str(), R_OK) != 0) audit.clear();
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        if (!audit.empty() && text.starts_with("LD_AUDIT=")) {
            if (text.size() > 9) audit = std::string(text.substr(9)) + ":" + audit;
            continue;
        }
        environment.emplace_back(text);
    }
    if (!audit.empty()) environment.push_back("LD_AUDIT=" + audit);
    return environment;
}

}  // namespace

int RunRenderHelper(int argc, char** argv) {
    const std::string helper = FindHelper();
    std::string name = "ovix-render";
    argv[0] = name.data();
    (void)argc;
    std::vector<std::string> environment = HelperEnvironment(helper);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    const int failed = ::posix_spawn(&child, helper.c_str(), nullptr, nullptr, argv, envp.data());
    if (failed != 0) {
        std::fprintf(stderr, "ovix-cli: --render: cannot run %s: %s\n", helper.c_str(), std::strerror(failed));
        return 2;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "ovix-cli: --render: lost the renderer: %s\n", std::strerror(errno));
            return 2;
        }
    }
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "ovix-cli: --render: the renderer crashed (%s)\n", strsignal(WTERMSIG(status)));
        return 2;
    }
    return WEXITSTATUS(status);
}
