// Every test process gets a temporary folder of its own, which testing::TempDir() then names, and
// removes it at the end: two test runs at once (or two tests of one run) never share a file name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class PrivateTempDir : public testing::Environment {
public:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/ovix-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
        dir_ = pattern;
        setenv("TEST_TMPDIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (dir_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

private:
    std::string dir_;
};

// Registered before main runs, so also with gtest_main.
[[maybe_unused]] testing::Environment* const kPrivateTempDir =
    testing::AddGlobalTestEnvironment(new PrivateTempDir);

}  // namespace
