/*
 * Creates a uniquely named temporary folder and deletes it, contents included, on destruction.
 */
#include "temp_dir.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace velto::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velto_test_XXXXXX").string();
    // mkdtemp writes the final name over the X's in tmpl.
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // Passing ec keeps a failed removal from throwing here.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace velto::test
