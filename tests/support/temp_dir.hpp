/*
 * Creates a uniquely named directory under the system temp path on construction and deletes it
 * with its contents on destruction; copying is disabled, so one object owns the removal.
 */
#pragma once
// A fresh temporary directory, removed with the object.
#include <filesystem>

#include "util/crypto.hpp"

namespace testing_support {

class TempDir {
public:
    TempDir() : path_(std::filesystem::temp_directory_path() / ("pos-test-" + crypto::randomToken(12))) {
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
