// Scene bytes from memory in chunks of a chosen size, and an event sink that writes what it is
// told as one text line per event, so a scan is checked with one string comparison.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "scene/read/byte_source.h"
#include "scene/read/scene_events.h"

class CMemorySource : public CByteSource {
public:
    CMemorySource(std::string bytes, std::size_t chunk, std::string failAtEnd = {})
        : bytes_(std::move(bytes)), chunk_(chunk), failure_(std::move(failAtEnd)) {}
    bool Next(std::string_view& chunk) override {
        if (at_ >= bytes_.size()) {
            error_ = failure_;
            return false;
        }
        // Each chunk is a copy that the next call overwrites, as a real reader's buffer is.
        const std::size_t n = std::min(chunk_, bytes_.size() - at_);
        buffer_.assign(bytes_, at_, n);
        at_ += n;
        chunk = buffer_;
        return true;
    }
    const std::string& Error() const override { return error_; }
    bool IsGzip() const override { return false; }

private:
    std::string bytes_;
    std::size_t chunk_;
    std::size_t at_ = 0;
    std::string buffer_;
    std::string failure_;
    std::string error_;
};

class CEventLog : public CSceneEvents {
public:
    std::string log;

    void SceneStart(std::uint64_t insertOffset, bool atLineStart) override {
        log += "start " + std::to_string(insertOffset) + (atLineStart ? " line" : " mid") + "\n";
    }
    void BeginNode(std::string_view type, std::string_view def, const CSourcePos& at,
                   std::uint64_t insertOffset) override {
        log += "node " + std::string(type) + (def.empty() ? "" : " DEF " + std::string(def)) + " " +
               Pos(at) + " insert@" + std::to_string(insertOffset) + "\n";
    }
    void Field(const CFieldText& f) override {
        log += "  " + std::string(f.name) + " " + Pos(f.at) + " @" + std::to_string(f.valueOffset) +
               (f.valueHeld ? " =" + std::string(f.value) + "=" : " (not held)") + "\n";
    }
    void EndNode(const CSourcePos& at, std::uint64_t endOffset) override {
        log += "end " + Pos(at) + " ->" + std::to_string(endOffset) + "\n";
    }
    void UseNode(std::string_view name, const CSourcePos& at) override {
        log += "use " + std::string(name) + " " + Pos(at) + "\n";
    }
    void BeginProtoBody(std::string_view name, const CSourcePos& at) override {
        log += "proto " + std::string(name) + " " + Pos(at) + "\n";
    }
    void EndProtoBody(const CSourcePos& at) override { log += "proto end " + Pos(at) + "\n"; }

private:
    static std::string Pos(const CSourcePos& p) {
        return std::to_string(p.line) + ":" + std::to_string(p.column) + "@" + std::to_string(p.offset);
    }
};
