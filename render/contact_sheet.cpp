#include "render/contact_sheet.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoFont.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoText2.h>
#include <Inventor/nodes/SoTranslation.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "render/egl_offscreen.h"
#include "render/image.h"
#include "render/output_files.h"
#include "render/render_camera.h"
#include "render/scene_camera.h"
#include "render/scene_renderer.h"
#include "scene/model/scene_model_load.h"
#include "scene/read/inline_files.h"
#include "scene/model/viewpoint_pick.h"
#include "text/printable.h"

namespace {

constexpr int kLabelHeight = 18;  // the strip under each picture of a sheet
constexpr int kGap = 4;           // between cells
constexpr int kMaxColumns = 4;

// An entry of a file an Inline brings in ("1.1") goes by its path (House/Door), the scene's own
// by its DEF name, as the listing names them.
bool Inlined(const CViewpointPick& pick) { return pick.index.find('.') != std::string::npos; }
const std::string& Name(const CViewpointPick& pick) { return Inlined(pick) ? pick.path : pick.def; }

// The listing has no index "whole": it stands for the camera of a scene with no Viewpoint.
constexpr const char* kWholeIndex = "whole";
constexpr double kDefaultFieldOfView = 0.785398163397448309616;  // VRML's

CViewpointPick WholeScenePick(const CWholeScene& whole) {
    CViewpointPick pick;
    pick.index = kWholeIndex;
    const CRenderCamera& camera = whole.camera;
    pick.world = CWorldCamera{camera.position, camera.target.Subtract(camera.position).Normalized(),
                              camera.up.Normalized()};
    pick.fieldOfView = camera.fieldOfView;
    return pick;
}

std::string Label(const CViewpointPick& pick) {
    return pick.index == kWholeIndex ? "no Viewpoint: the whole scene" : ViewpointPickLabel(pick);
}

// A file name for one Viewpoint: its listing index, the scene's own number as wide as the
// largest, and its name ("02-Side.png", "02.1-House_Door.png"). A name too long for a folder
// (X3D lets a DEF run to any length) is cut, and a suffix made from the whole name keeps it
// apart from the others cut alike, the same on every run ("03-Long...Name~1f2e3d4c.png").
std::string FileName(const CViewpointPick& pick, int largest) {
    constexpr std::size_t kMaxName = 120;  // bytes before ".png": far under any file system's 255
    std::string index = pick.index;
    const std::size_t own = std::min(index.find('.'), index.size()), width = std::to_string(largest).size();
    if (own < width) index.insert(0, width - own, '0');
    std::string name = index;
    if (!Name(pick).empty()) {
        name += "-";
        for (const char c : Name(pick)) name += (c == '/' || static_cast<unsigned char>(c) < 32) ? '_' : c;
    }
    if (name.size() > kMaxName) {
        std::uint32_t hash = 2166136261u;  // FNV-1a, of the name before it is cut
        for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        std::size_t cut = kMaxName - 9;
        while (cut > index.size() + 1 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole characters
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "~%08x", static_cast<unsigned>(hash));
        name = name.substr(0, cut) + suffix;
    }
    return name + ".png";
}

// A line of text in the strip above the picture in the framebuffer, drawn by Coin's own font.
class CLabeller {
public:
    CLabeller() {
        m_root = new SoSeparator;
        m_root->ref();
        auto* camera = new SoOrthographicCamera;
        camera->position = SbVec3f(0, 0, 1);
        camera->height = 1;
        m_root->addChild(camera);
        auto* colour = new SoBaseColor;
        colour->rgb = SbColor(0.9f, 0.9f, 0.9f);
        m_root->addChild(colour);
        auto* font = new SoFont;
        font->size = 12;
        m_root->addChild(font);
        m_place = new SoTranslation;
        m_root->addChild(m_place);
        m_text = new SoText2;
        m_root->addChild(m_text);
    }
    ~CLabeller() { m_root->unref(); }

    void Draw(const std::string& text, int width, int height) {
        // Coin's renderer of the scene trusts GL to be as it left it: whatever this changes goes back.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glViewport(0, height, width, kLabelHeight);
        glScissor(0, height, width, kLabelHeight);
        glEnable(GL_SCISSOR_TEST);
        glClearColor(0.16f, 0.17f, 0.19f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        SbViewportRegion region;
        region.setWindowSize(SbVec2s(static_cast<short>(width), static_cast<short>(height + kLabelHeight)));
        region.setViewportPixels(0, height, width, kLabelHeight);
        // The camera's view is one unit high and width / kLabelHeight wide: start 4 px in.
        const float aspect = static_cast<float>(width) / kLabelHeight;
        m_place->translation = SbVec3f(-aspect / 2 + 4.0f / kLabelHeight, -0.25f, 0);
        m_text->string = text.c_str();
        SoGLRenderAction render(region);
        render.apply(m_root);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopClientAttrib();
        glPopAttrib();
    }

private:
    SoSeparator* m_root;
    SoTranslation* m_place;
    SoText2* m_text;
};

int DrawAll(const CRenderAllRequest& request) {
    CSceneModel model;
    std::string error;
    if (LoadScene(request.scene, model, &error) != 0) {
        std::fprintf(stderr, "ovix-cli: %s%s\n", request.scene.c_str(), error.c_str());
        return 1;
    }
    // The Viewpoints of the files its Inlines bring in too, as the listing has them; what is not
    // followed is said when the renderer reads the scene.
    std::vector<std::string> notes;
    FollowInlines(model, &notes);
    std::vector<CViewpointPick> picks = AllViewpointPicks(model);
    int largest = 0;
    for (const CViewpointPick& pick : picks) largest = std::max(largest, Inlined(pick) ? 0 : pick.number);
    std::error_code ignored;
    const bool folder = request.out.ends_with('/') || std::filesystem::is_directory(request.out, ignored);
    const int width = request.width, height = request.height;
    const int cellHeight = folder ? height : height + kLabelHeight;
    if (folder && !std::filesystem::is_directory(request.out, ignored) &&
        !std::filesystem::create_directories(request.out, ignored)) {
        std::fprintf(stderr, "ovix-cli: cannot make the folder %s: %s\n", request.out.c_str(), ignored.message().c_str());
        return 2;
    }

    CEglOffscreen gl;
    if (!gl.Create(width, cellHeight, request.platform, error)) {
        std::fprintf(stderr, "ovix-cli: --render-all: %s\n", error.c_str());
        return 2;
    }
    CSceneRenderer renderer;
    if (!renderer.LoadFile(request.scene, error)) {
        std::fprintf(stderr, "ovix-cli: %s\n", error.c_str());
        return 1;
    }
    if (picks.empty()) {
        // No Viewpoint: the one cell is the camera the Preview shows the scene whole with.
        const std::optional<CWholeScene> whole = WholeSceneCamera(renderer, kDefaultFieldOfView);
        if (!whole) {
            std::fprintf(stderr, "ovix-cli: %s: no Viewpoint, and the scene draws nothing\n", request.scene.c_str());
            return 1;
        }
        picks.push_back(WholeScenePick(*whole));
    }
    // Every file is checked before any is drawn: none is the scene's own, and in the folder none
    // is a link or a file that is not a picture, whatever was put there.
    COutputRules rules;
    rules.force = request.force;
    rules.named = !folder;
    std::vector<std::string> paths;
    if (folder) {
        for (const CViewpointPick& pick : picks) {
            if (pick.world) paths.push_back((std::filesystem::path(request.out) / FileName(pick, largest)).string());
        }
    } else {
        paths.push_back(request.out);
    }
    for (const std::string& path : paths) {
        if (const std::string why = RefuseOutput(path, rules, renderer.FilesRead()); !why.empty()) {
            std::fprintf(stderr, "ovix-cli: %s\n", Printable("--render-all " + path + ": " + why + "; nothing written").c_str());
            return 2;
        }
    }
    const std::size_t columns = std::min<std::size_t>(picks.size(), kMaxColumns);
    const std::size_t rows = (picks.size() + columns - 1) / columns;
    const int sheetWidth = static_cast<int>(columns) * (width + kGap) - kGap;
    // A PNG's height is at most 2^31 - 1 rows.
    const long long rowPitch = cellHeight + kGap;
    if (!folder && static_cast<long long>(rows) > (0x7fffffffLL + kGap) / rowPitch) {
        std::fprintf(stderr, "ovix-cli: --render-all %s: %zu Viewpoints make a sheet taller than a PNG can be; nothing written\n",
                     Printable(request.out).c_str(), picks.size());
        return 2;
    }
    const int sheetHeight = static_cast<int>(static_cast<long long>(rows) * rowPitch - kGap);
    CLabeller labeller;
    std::size_t drawn = 0;  // in paths
    std::vector<std::uint8_t> cell(static_cast<std::size_t>(width) * cellHeight * 3);
    // Draws Viewpoint i into the framebuffer, or grey for one without a world frame.
    const auto drawPick = [&](std::size_t i) {
        const CViewpointPick& pick = picks[i];
        if (!pick.world) {
            std::fprintf(stderr, "ovix-cli: %s: Viewpoint %s is not drawn: %s\n", request.scene.c_str(), pick.index.c_str(),
                         pick.why.c_str());
            glClearColor(0.3f, 0.3f, 0.3f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            return;
        }
        const CWorldCamera& world = *pick.world;
        renderer.Draw(MakeRenderCamera(world.position, world.position.Add(world.direction), world.up, pick.fieldOfView),
                      width, height);
    };
    if (folder) {
        for (std::size_t i = 0; i < picks.size(); ++i) {
            drawPick(i);
            if (!picks[i].world) continue;
            const std::string& path = paths[drawn++];
            const auto readBand = [&gl](int top, int count, std::uint8_t* rgb) { gl.ReadBand(top, count, rgb); };
            if (!WritePng(width, height, readBand, path, false, error)) {
                std::fprintf(stderr, "ovix-cli: cannot write %s: %s\n", path.c_str(), error.c_str());
                return 2;
            }
        }
        for (const std::string& message : renderer.TakeMessages()) std::fprintf(stderr, "ovix-cli: %s\n", message.c_str());
        return 0;
    }
    // The sheet is never held whole (10,000 Viewpoints would be gigabytes): one row of cells is
    // drawn when the writer first asks for a line of it, top row first, as a PNG is written.
    const std::size_t sheetStride = static_cast<std::size_t>(sheetWidth) * 3;
    std::vector<std::uint8_t> cellRow(sheetStride * cellHeight);  // top line first
    std::size_t rowHeld = rows;  // none yet
    const auto holdRow = [&](std::size_t r) {
        if (rowHeld == r) return;
        std::fill(cellRow.begin(), cellRow.end(), 0);
        for (std::size_t i = r * columns; i < std::min(picks.size(), (r + 1) * columns); ++i) {
            drawPick(i);
            labeller.Draw(Label(picks[i]), width, height);
            gl.ReadBand(0, cellHeight, cell.data());  // the cell's lowest line first
            const std::size_t x0 = (i % columns) * (width + kGap);
            for (int line = 0; line < cellHeight; ++line) {  // the label above the picture
                const std::uint8_t* source = cell.data() + static_cast<std::size_t>(cellHeight - 1 - line) * width * 3;
                std::memcpy(cellRow.data() + line * sheetStride + x0 * 3, source, static_cast<std::size_t>(width) * 3);
            }
        }
        rowHeld = r;
    };
    const auto readSheet = [&](int top, int count, std::uint8_t* rgb) {
        for (int line = 0; line < count; ++line) {
            std::uint8_t* target = rgb + static_cast<std::size_t>(count - 1 - line) * sheetStride;
            const long long y = top + line;
            const std::size_t r = static_cast<std::size_t>(y / rowPitch);
            const int within = static_cast<int>(y % rowPitch);
            if (within >= cellHeight) {  // the gap between rows
                std::memset(target, 0, sheetStride);
                continue;
            }
            holdRow(r);
            std::memcpy(target, cellRow.data() + within * sheetStride, sheetStride);
        }
    };
    const bool written = WritePng(sheetWidth, sheetHeight, readSheet, request.out, true, error);
    for (const std::string& message : renderer.TakeMessages()) std::fprintf(stderr, "ovix-cli: %s\n", message.c_str());
    if (!written) {
        std::fprintf(stderr, "ovix-cli: cannot write %s: %s\n", request.out.c_str(), error.c_str());
        return 2;
    }
    return 0;
}

}  // namespace

int RenderAll(const CRenderAllRequest& request) {
    try {
        return DrawAll(request);
    } catch (const std::bad_alloc&) {
        // Whatever was being written is gone with its writer; the pictures already in a folder
        // are whole.
        std::error_code ignored;
        std::fprintf(stderr, "ovix-cli: --render-all %s: out of memory; %s\n", Printable(request.out).c_str(),
                     std::filesystem::is_directory(request.out, ignored) ? "stopped" : "nothing written");
        return 2;
    }
}
