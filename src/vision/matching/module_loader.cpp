// The template search of the program: the matching module, loaded at the first search.
#include "vision/matching/module_loader.hpp"

#include <dlfcn.h>
#include <fmt/format.h>

#include <mutex>

#include "core/files.hpp"

namespace velto::vision::matching {

// A search uses the cached module entry or, while there is none, derives the library's path from
// the running executable, loads it and checks its entry before caching it. The matching itself
// then runs inside the module, reached through the entry's function pointer. A failed load comes
// back as that search's error text.
std::filesystem::path default_module_file() {
    const auto exe = core::files::running_executable();
    if (!exe) return {};
    return exe->parent_path() / kModuleFolder / kModuleFile;
}

std::expected<const ModuleEntry*, std::string> load_matching_module(const std::filesystem::path& file) {
    if (file.empty()) return std::unexpected(std::string("The image matching module's folder is unknown"));
    // RTLD_NOW makes an unresolved symbol fail here, as an error text, instead of in the middle of
    // a search.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Read once and kept, because dlerror clears its message: a second call would return null.
        const char* why = dlerror();
        return std::unexpected(
            fmt::format("The image matching module could not be loaded: {}", why != nullptr ? why : file.string()));
    }
    using EntryFunction = const ModuleEntry* (*)();
    auto entry_function = reinterpret_cast<EntryFunction>(dlsym(handle, kModuleEntryName));
    const ModuleEntry* entry = entry_function != nullptr ? entry_function() : nullptr;
    // The version is compared before find_template is read, as another version may lay out the
    // rest differently.
    if (entry == nullptr || entry->version != kModuleVersion || entry->find_template == nullptr) {
        dlclose(handle);
        return std::unexpected(
            fmt::format("The image matching module {} is not one of this version of Velto", file.string()));
    }
    return entry;  // never closed: its code may be running on another thread
}

std::expected<TemplateMatch, std::string> find_template(std::span<const std::uint8_t> template_bytes,
                                                        const platform::ScreenImage& screenshot, double confidence,
                                                        std::string_view method) {
    // Held through the load, so simultaneous first searches load once; released before matching,
    // so searches don't queue behind each other.
    static std::mutex lock;
    static const ModuleEntry* loaded = nullptr;
    const ModuleEntry* entry = nullptr;
    {
        std::lock_guard guard(lock);
        if (loaded == nullptr) {
            auto found = load_matching_module(default_module_file());
            if (!found) return std::unexpected(std::move(found.error()));
            loaded = *found;
        }
        entry = loaded;
    }
    return entry->find_template(template_bytes, screenshot, confidence, method);
}

}  // namespace velto::vision::matching
