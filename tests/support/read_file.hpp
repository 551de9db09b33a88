#pragma once
// A file's bytes, whole; an empty string when it cannot be read, so a check on the text
// fails with what was found.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velto::test {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace velto::test
