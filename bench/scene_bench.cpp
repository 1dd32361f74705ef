// The scene row of make bench: one scene file listed (scanned into the model) and rewritten
// (scanned, then copied with the first Viewpoint's position changed) on one thread; prints the
// bytes, the time and the rate of each, so that bench/scene_throughput.sh can compare them.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "scene/read/classic_scanner.h"
#include "scene/read/format.h"
#include "scene/edit/rewrite.h"
#include "scene/model/scene_model.h"
#include "scene/read/x3d_xml.h"

namespace {

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Scans path into model; the byte count of the scene text in *bytes.
bool Scan(const std::string& path, CSceneModel& model, std::uint64_t* bytes, std::string* error)
{
    auto file = OpenByteSource(path, error);
    if (!file)
        return false;
    CSceneEncoding encoding{};
    auto source = PeekSceneEncoding(std::move(file), &encoding, error);
    if (!source)
        return false;
    // Counts the bytes on their way to the scanner.
    struct CCounting : CByteSource {
        CByteSource& in;
        std::uint64_t n = 0;
        explicit CCounting(CByteSource& s) : in(s) {}
        bool Next(std::string_view& chunk) override
        {
            bool more = in.Next(chunk);
            n += more ? chunk.size() : 0;
            return more;
        }
        const std::string& Error() const override { return in.Error(); }
        bool IsGzip() const override { return in.IsGzip(); }
    } counting(*source);
    CSceneModelBuilder builder(model);
    CScanError scanError;
    bool ok = encoding == CSceneEncoding::kX3dXml ? ScanX3dXml(counting, builder, scanError)
                                                  : ScanClassic(counting, encoding, builder, scanError);
    *bytes = counting.n;
    if (!ok)
        *error = std::to_string(scanError.at.line) + ":" + std::to_string(scanError.at.column) + ": " +
                 scanError.message;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::string(argv[1]) != "list" && std::string(argv[1]) != "rewrite")) {
        std::fprintf(stderr, "usage: ovix_scene_bench list|rewrite SCENE OUT\n");
        return 2;
    }
    const std::string mode = argv[1], path = argv[2], outPath = argv[3];
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = CpuSeconds();
    CSceneModel model;
    std::uint64_t bytes = 0;
    std::string error;
    if (!Scan(path, model, &bytes, &error)) {
        std::fprintf(stderr, "ovix_scene_bench: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    std::uint64_t passes = 1;
    if (mode == "rewrite") {
        if (model.nodes.empty()) {
            std::fprintf(stderr, "ovix_scene_bench: %s: no Viewpoint\n", path.c_str());
            return 1;
        }
        const CViewpointNode& node = model.nodes.front();
        CSceneEdits edits;
        if (node.position.present)
            edits.push_back({node.position.valueOffset, node.position.value.size(), "1 2 3"});
        else
            edits.push_back({node.insertOffset, 0, " position 1 2 3"});
        std::FILE* out = std::fopen(outPath.c_str(), "wb");
        if (!out) {
            std::perror(outPath.c_str());
            return 2;
        }
        auto sink = MakeFdSink(fileno(out));
        int status = RewriteSceneFile(path, edits, *sink, &error);
        std::fclose(out);
        if (status != 0) {
            std::fprintf(stderr, "ovix_scene_bench: %s: %s\n", path.c_str(), error.c_str());
            return status;
        }
        passes = 2;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = CpuSeconds() - cpu0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Rates per byte of scene text (the rewrite reads it twice and counts it once).
    std::printf("%s bytes=%llu viewpoints=%zu passes=%llu wall=%.3f cpu=%.3f mb_per_s_wall=%.1f mb_per_s_cpu=%.1f peak_kib=%ld\n",
                mode.c_str(), static_cast<unsigned long long>(bytes), model.places.size(),
                static_cast<unsigned long long>(passes), wall, cpu, bytes / 1e6 / wall, bytes / 1e6 / cpu,
                usage.ru_maxrss);
    return 0;
}
