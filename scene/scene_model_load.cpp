/*
 * Loads a scene into a CSceneModel: detects the encoding, resets the model while keeping its
 * watched DEF name, and runs the scanner into a CSceneModelBuilder through a source that records
 * the file's line ending. Both overloads return 0 on success and 1 with *error set otherwise.
 */
#include "scene/scene_model_load.h"

#include <cstring>

#include "scene/format.h"
#include "scene/scan_scene.h"

namespace {

// Passes the chunks through and notes how the first line ends, so that inserted text ends its
// lines the same way.
class CLineEndingSource : public CByteSource {
public:
    CLineEndingSource(CByteSource& inner, std::string& lineEnding) : inner_(inner), lineEnding_(lineEnding) {}
    bool Next(std::string_view& chunk) override {
        if (!inner_.Next(chunk)) return false;
        // The first '\n' decides: when the byte before it is '\r', even as the previous chunk's
        // last byte kept in last_, the ending is "\r\n". With no '\n' at all the model's "\n"
        // stays.
        if (!found_ && !chunk.empty()) {
            if (const void* nl = std::memchr(chunk.data(), '\n', chunk.size())) {
                const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(nl) - chunk.data());
                const char before = at > 0 ? chunk[at - 1] : last_;
                lineEnding_ = before == '\r' ? "\r\n" : "\n";
                found_ = true;
            }
            last_ = chunk.back();
        }
        return true;
    }
    const std::string& Error() const override { return inner_.Error(); }
    bool IsGzip() const override { return inner_.IsGzip(); }

private:
    CByteSource& inner_;
    std::string& lineEnding_;
    bool found_ = false;
    char last_ = 0;
};

}  // namespace

int LoadScene(std::unique_ptr<CByteSource> source, CSceneModel& model, std::string* error) {
    CSceneEncoding encoding = CSceneEncoding::kVrml97;
    std::unique_ptr<CByteSource> scene = PeekSceneEncoding(std::move(source), &encoding, error);
    if (!scene) {
        *error = ": " + *error;
        return 1;
    }
    // The reset comes only after the encoding is known, so a failed peek leaves the model
    // untouched; it must also precede CLineEndingSource, which writes into model.lineEnding.
    const std::string watched = model.watchedDef;
    model = CSceneModel();
    model.watchedDef = watched;
    model.encoding = encoding;
    CLineEndingSource lines(*scene, model.lineEnding);
    CSceneModelBuilder builder(model);
    CScanError scanError;
    if (ScanScene(lines, encoding, builder, scanError)) return 0;
    *error = ScanErrorText(scanError);
    return 1;
}

int LoadScene(const std::string& path, CSceneModel& model, std::string* error) {
    std::unique_ptr<CByteSource> source = OpenByteSource(path, error);
    if (!source) {
        *error = ": " + *error;
        return 1;
    }
    const int status = LoadScene(std::move(source), model, error);
    // path is recorded whenever the file opened, even when the scan failed.
    model.path = path;
    return status;
}
