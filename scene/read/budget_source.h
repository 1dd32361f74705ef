// A byte source that counts what is read through it against a budget several files share, and
// stops with an error (saying what ran over) once the budget is spent: the bound on the files a
// scene brings in, whatever each of them is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scene/read/byte_source.h"

class CBudgetSource : public CByteSource {
public:
    CBudgetSource(std::unique_ptr<CByteSource> inner, std::uint64_t& left, std::string overrun)
        : inner_(std::move(inner)), left_(left), overrun_(std::move(overrun)) {}
    bool Next(std::string_view& chunk) override {
        if (!inner_->Next(chunk)) return false;
        if (chunk.size() > left_) {
            error_ = overrun_;
            left_ = 0;
            return false;
        }
        left_ -= chunk.size();
        return true;
    }
    const std::string& Error() const override { return error_.empty() ? inner_->Error() : error_; }
    bool IsGzip() const override { return inner_->IsGzip(); }
    CUtf16 Utf16() const override { return inner_->Utf16(); }

private:
    std::unique_ptr<CByteSource> inner_;
    std::uint64_t& left_;
    std::string overrun_;
    std::string error_;
};
