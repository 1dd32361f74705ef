// What an edited scene is written into before any byte of it goes to standard output: kept whole
// (in memory up to kInMemory bytes, beyond that in an unnamed temporary file), so that a scene
// that changed while it was read, a rewrite that does not read back as the scene plus the edit,
// or any fault leaves standard output empty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "scene/read/byte_source.h"

class CHeldOutput final : public CByteSink {
public:
    static constexpr std::size_t kInMemory = std::size_t{64} << 20;
    CHeldOutput();
    ~CHeldOutput() override;
    CHeldOutput(const CHeldOutput&) = delete;
    CHeldOutput& operator=(const CHeldOutput&) = delete;

    // False once holding failed ("stopped" at a signal, or the temporary file cannot be written).
    bool Write(std::string_view bytes) override;
    // Nothing goes out here: the bytes stay held until Release.
    bool Finish() override { return m_error.empty(); }
    const std::string& Error() const override { return m_error.empty() ? m_out->Error() : m_error; }

    // The held bytes as a scene file of them reads (gunzipped when they are gzip); null with
    // *error set.
    std::unique_ptr<CByteSource> HeldScene(std::string* error) const;
    // Writes the held bytes to standard output; false with Error() set.
    bool Release();

private:
    bool Spill(std::string_view bytes);
    std::unique_ptr<CByteSink> m_out;
    std::string m_held;
    int m_spill = -1;  // the unnamed temporary file, once the bytes outgrow memory
    std::uint64_t m_spilled = 0;
    std::string m_error;
};
