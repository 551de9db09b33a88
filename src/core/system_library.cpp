/*
 * Opens a shared library at run time and fills the caller's function pointers by name; the slots
 * may be used only after success, since a missing function closes the library again.
 */
#include "core/system_library.hpp"

#include <dlfcn.h>
#include <fmt/format.h>

#include <cstring>

namespace velto::core {

std::expected<void, std::string> open_system_library(const char* file_name, std::string_view what,
                                                     std::initializer_list<LibraryFunction> functions) {
    // RTLD_NOW resolves the library's own references here, so a broken one fails now and not at a
    // later call.
    void* handle = dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        return std::unexpected(
            fmt::format("the {} {} could not be loaded: {}", what, file_name, why ? why : "unknown reason"));
    }
    for (const LibraryFunction& function : functions) {
        void* symbol = dlsym(handle, function.name);
        if (symbol == nullptr) {
            dlclose(handle);
            return std::unexpected(fmt::format("the {} {} has no function {}", what, file_name, function.name));
        }
        // Copies the address bytewise, which relies on function and object pointers having the
        // same size, as POSIX systems do.
        std::memcpy(function.slot, &symbol, sizeof symbol);
    }
    return {};
}

}  // namespace velto::core
