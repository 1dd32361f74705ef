// Writes the program's resources as a Windows resource script, for windres: the same dialog
// templates, strings, icon, bitmaps and version that the Linux build compiles in, so that both
// builds show one set of dialogs. Built for the machine that builds, and run there.
//
// write_rc RESOURCE_FOLDER MANIFEST OUTPUT.rc
#include <cstdio>
#include <string>

#include "platform/resource_module.h"

namespace {

// A text in a resource script: between quotes, a quote doubled, a backslash escaped. The file
// is UTF-8, as the script's code page says.
std::string Quoted(const char* text) {
    std::string quoted = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '"') {
            quoted += "\"\"";
        } else if (*c == '\\') {
            quoted += "\\\\";
        } else {
            quoted += *c;
        }
    }
    return quoted + "\"";
}

// ":/res/copyu.bmp" is res/copyu.bmp in the sources.
std::string SourcePath(const std::string& folder, const char* resourcePath) {
    std::string path = resourcePath;
    const std::string prefix = ":/res/";
    if (path.rfind(prefix, 0) == 0) path = path.substr(prefix.size());
    return folder + "/" + path;
}

// "#128" names resource 128; any other name is a name.
std::string ResourceId(const char* name) { return name[0] == '#' ? std::string(name + 1) : std::string(name); }

void WriteDialog(UINT id, const DialogTemplate& dialog) {
    std::printf("%u DIALOGEX %d, %d, %d, %d\n", id, dialog.x, dialog.y, dialog.cx, dialog.cy);
    std::printf("STYLE 0x%08X\n", static_cast<unsigned>(dialog.style));
    if (dialog.exStyle != 0) std::printf("EXSTYLE 0x%08X\n", static_cast<unsigned>(dialog.exStyle));
    std::printf("CAPTION %s\n", Quoted(dialog.caption).c_str());
    std::printf("FONT %d, %s, %d, %d, %d\n", dialog.pointSize, Quoted(dialog.fontFace).c_str(), dialog.weight,
                dialog.italic ? 1 : 0, dialog.charSet);
    std::printf("BEGIN\n");
    for (const DialogControl& control : dialog.controls) {
        std::printf("    CONTROL %s, %d, %s, 0x%08X, %d, %d, %d, %d, 0x%08X\n", Quoted(control.text).c_str(), control.id,
                    Quoted(control.className).c_str(), static_cast<unsigned>(control.style), control.x, control.y,
                    control.cx, control.cy, static_cast<unsigned>(control.exStyle));
    }
    std::printf("END\n\n");
}

void WriteVersion(const VersionInfo& version) {
    std::printf("1 VERSIONINFO\n");
    std::printf("FILEVERSION %s\nPRODUCTVERSION %s\n", version.fileVersion, version.productVersion);
    std::printf("FILEOS 0x40004\nFILETYPE 0x1\n");
    std::printf("BEGIN\n    BLOCK \"StringFileInfo\"\n    BEGIN\n        BLOCK \"040904B0\"\n        BEGIN\n");
    const std::pair<const char*, const char*> values[] = {
        {"FileDescription", version.fileDescription}, {"CompanyName", version.companyName},
        {"FileVersion", version.version},             {"ProductVersion", version.version},
        {"LegalCopyright", version.legalCopyright},   {"InternalName", version.internalName},
        {"ProductName", version.productName},
    };
    for (const auto& [key, value] : values) {
        std::printf("            VALUE %s, %s\n", Quoted(key).c_str(), Quoted(value).c_str());
    }
    const std::string original = std::string(version.originalFilename) + ".exe";
    std::printf("            VALUE \"OriginalFilename\", %s\n", Quoted(original.c_str()).c_str());
    std::printf("        END\n    END\n    BLOCK \"VarFileInfo\"\n    BEGIN\n        VALUE \"Translation\", 0x409, 1200\n"
                "    END\nEND\n");
}

}  // namespace

// The resource handle the templates are read from: the one module the program links.
HINSTANCE AfxGetResourceHandle() { return &g_resourceModule; }

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: write_rc RESOURCE_FOLDER MANIFEST OUTPUT.rc\n");
        return 2;
    }
    if (std::freopen(argv[3], "w", stdout) == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    const std::string folder = argv[1];
    const ResourceModule& module = *AfxGetResourceHandle();

    std::printf("// Written by write_rc from the templates in res/; edit those, not this.\n");
    std::printf("#pragma code_page(65001)\n\n");
    // The common controls of version 6, which draw in the system's current look.
    std::printf("1 24 %s\n\n", Quoted(argv[2]).c_str());
    for (const ImageResource& icon : module.icons) {
        std::printf("%s ICON %s\n", ResourceId(icon.name).c_str(), Quoted(SourcePath(folder, icon.path).c_str()).c_str());
    }
    for (const ImageResource& bitmap : module.bitmaps) {
        std::printf("%s BITMAP %s\n", ResourceId(bitmap.name).c_str(),
                    Quoted(SourcePath(folder, bitmap.path).c_str()).c_str());
    }
    std::printf("\nSTRINGTABLE\nBEGIN\n");
    for (const StringResource& string : module.strings) std::printf("    %u, %s\n", string.id, Quoted(string.text).c_str());
    std::printf("END\n\n");
    for (const DialogResource& dialog : module.dialogs) WriteDialog(dialog.id, *dialog.dialog);
    if (module.version != nullptr) WriteVersion(*module.version);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
