#pragma once
// A system library opened the first time the program needs it, for the life of the process,
// instead of linked: a linked library (and all it links) is loaded and set up at every start,
// for the few actions that use it.

#include <expected>
#include <initializer_list>
#include <string>
#include <string_view>

namespace velto::core {

// One function to read from the library, into a function pointer of its own signature.
struct LibraryFunction {
    const char* name;
    void* slot;  // the address of the function pointer
};

template <typename Fn>
LibraryFunction library_function(const char* name, Fn& slot) {
    return {name, &slot};
}

// Opens `file_name` and reads each function into its slot, or tells why it cannot:
// "the <what> <file_name> could not be loaded: …", "the <what> <file_name> has no function …"
// (and then the library is closed again).
std::expected<void, std::string> open_system_library(const char* file_name, std::string_view what,
                                                     std::initializer_list<LibraryFunction> functions);

}  // namespace velto::core
