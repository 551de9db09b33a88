#pragma once
#include <filesystem>

namespace velto::test {

// A fresh folder under the system temporary folder, removed with everything in it
// when the object goes away. Tests write files only inside one of these.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

}  // namespace velto::test
