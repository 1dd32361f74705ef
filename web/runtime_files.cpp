/*
 * Locates the runtime folder from the running executable's path and lists which of its files a
 * page needs. RuntimeFilesFor starts from the core files, adds whole asset folders through
 * AddFolder, and adds single files by node type or by scene file ending. It then drops what is not
 * readable, sorts the list and removes repeats.
 */
#include "web/runtime_files.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string_view>

namespace {

// Uses access with R_OK, so a readable folder passes as well as a file.
bool Exists(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

bool AnyOf(const std::set<std::string>& types, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) { return types.count(std::string(name)) != 0; });
}

// Compares after lowercasing, so "Tex.KTX2" matches ".ktx2". Endings must therefore be given in
// lower case.
bool AnyEndsWith(const std::vector<std::string>& files, std::initializer_list<std::string_view> endings) {
    for (const std::string& file : files) {
        std::string lower = file;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const std::string_view ending : endings) {
            if (lower.ends_with(ending)) return true;
        }
    }
    return false;
}

// Every regular file under runtime/folder whose name passes keep, as runtime-relative paths.
template <typename Keep>
void AddFolder(const std::string& runtime, const std::string& folder, Keep keep, std::vector<std::string>& out) {
    // An error from the iterator ends the walk silently: a missing folder adds nothing. Symlinks
    // are skipped separately because is_regular_file follows them.
    std::error_code error;
    const std::filesystem::path root(runtime);
    for (auto it = std::filesystem::recursive_directory_iterator(root / folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
        const std::string relative = it->path().lexically_relative(root).string();
        // keep sees only the file name, while the stored path is relative to runtime, such as
        // "assets/images/x.png".
        if (keep(it->path().filename().string())) out.push_back(relative);
    }
}

bool All(const std::string&) { return true; }

}  // namespace

std::string FindWebRuntime() {
    char self[PATH_MAX];
    // readlink writes no terminator, so its returned length bounds the string. The erase keeps the
    // trailing slash: /opt/ovix/bin/ovix-cli gives /opt/ovix/bin/.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    std::string dir(self, static_cast<std::size_t>(length));
    dir.erase(dir.rfind('/') + 1);
    // Tries the path OVIX_WEB_RUNTIME_FROM_BIN gives, relative to the binary's folder, before an
    // x_ite folder beside the binary. The first candidate holding x_ite.min.js wins.
    for (const std::string& candidate : {dir + OVIX_WEB_RUNTIME_FROM_BIN, dir + "x_ite"}) {
        if (Exists(candidate + "/x_ite.min.js")) return candidate;
    }
    return {};
}

std::vector<std::string> RuntimeFilesFor(const std::string& runtime, const std::set<std::string>& types,
                                         const std::vector<std::string>& sceneFiles) {
    if (!Exists(runtime + "/x_ite.min.js")) return {};
    std::vector<std::string> out = {"x_ite.min.js", "x_ite.css", "LICENSE.md"};
    AddFolder(runtime, "LICENSES", All, out);
    // The runtime's own buttons and the font its style sheet names.
    AddFolder(runtime, "assets/images", All, out);
    AddFolder(runtime, "assets/fonts/PT_Sans", All, out);
    AddFolder(runtime, "assets/components", [](const std::string& name) { return name.ends_with(".min.js"); }, out);
    // Tangents for lit surfaces, read at the first frame.
    out.push_back("assets/lib/mikktspace_bg.wasm");
    if (AnyOf(types, {"Text", "FontStyle", "ScreenFontStyle"})) {
        AddFolder(runtime, "assets/fonts/Droid", All, out);
        AddFolder(runtime, "assets/fonts/Ubuntu", All, out);
        out.push_back("assets/lib/woff2_decoder.js");
    }
    if (types.count("FillProperties") != 0) AddFolder(runtime, "assets/hatching", All, out);
    if (types.count("LineProperties") != 0) AddFolder(runtime, "assets/linetype", All, out);
    if (AnyOf(types, {"PhysicalMaterial", "SpecularGlossinessMaterial", "EnvironmentLight"})) {
        AddFolder(runtime, "assets/lib", [](const std::string& name) { return name.starts_with("lut_"); }, out);
    }
    if (AnyEndsWith(sceneFiles, {".ktx", ".ktx2"})) {
        out.push_back("assets/lib/libktx.js");
        out.push_back("assets/lib/libktx.wasm");
    }
    if (AnyEndsWith(sceneFiles, {".gltf", ".glb"})) {
        out.push_back("assets/lib/draco_decoder_gltf.js");
        out.push_back("assets/lib/meshopt_decoder.js");
    }
    // Single paths above are added without checking, so any missing or unreadable one is dropped
    // here. Sorting then lets unique remove any path added twice.
    std::erase_if(out, [&](const std::string& file) { return !Exists(runtime + "/" + file); });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}
