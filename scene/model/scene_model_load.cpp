#include "scene/model/scene_model_load.h"


#include "scene/read/extern_proto_files.h"
#include "scene/read/format.h"
#include "scene/read/scan_scene.h"

namespace {

// Passes the chunks through and notes how the first line ends (LF, CRLF or a lone CR, as classic
// Mac files have), so that inserted text ends its lines the same way.
class CLineEndingSource : public CByteSource {
public:
    CLineEndingSource(CByteSource& inner, std::string& lineEnding) : inner_(inner), lineEnding_(lineEnding) {}
    bool Next(std::string_view& chunk) override {
        if (!inner_.Next(chunk)) {
            if (afterCr_ && !found_) lineEnding_ = "\r";  // the file ends just after its first line
            return false;
        }
        for (std::size_t i = 0; i < chunk.size() && !found_; ++i) {
            const char c = chunk[i];
            if (afterCr_) {
                lineEnding_ = c == '\n' ? "\r\n" : "\r";
                found_ = true;
            } else if (c == '\r') {
                afterCr_ = true;
            } else if (c == '\n') {
                lineEnding_ = "\n";
                found_ = true;
            }
        }
        return true;
    }
    const std::string& Error() const override { return inner_.Error(); }
    bool IsGzip() const override { return inner_.IsGzip(); }
    CUtf16 Utf16() const override { return inner_.Utf16(); }

private:
    CByteSource& inner_;
    std::string& lineEnding_;
    bool found_ = false;
    bool afterCr_ = false;  // the first line end is a CR; CRLF or a lone CR is known at the next byte
};

}  // namespace

int LoadScene(std::unique_ptr<CByteSource> source, CSceneModel& model, std::string* error, const std::string& path) {
    CSceneEncoding encoding = CSceneEncoding::kVrml97;
    std::unique_ptr<CByteSource> scene = PeekSceneEncoding(std::move(source), &encoding, error);
    if (!scene) {
        *error = ": " + *error;
        return 1;
    }
    const std::string watched = model.watchedDef;
    std::vector<std::string> moreWatched = std::move(model.moreWatchedDefs);
    model = CSceneModel();
    model.watchedDef = watched;
    model.moreWatchedDefs = std::move(moreWatched);
    model.encoding = encoding;
    CLineEndingSource lines(*scene, model.lineEnding);
    CSceneModelBuilder builder(model);
    // A PROTO instance's Viewpoint is placed through its body, wherever that is written.
    CExternProtoFiles externs;
    if (!path.empty()) {
        builder.SetExternReader([&](const CExternProtoText& declaration, CProtoDefinition* body) {
            return externs.Read(path, declaration, body);
        });
    }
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
    const int status = LoadScene(std::move(source), model, error, path);
    model.path = path;
    return status;
}
