#pragma once
// The page's key-value store files: one JSON object per file, addressed by a path relative
// to the application-data folder. A file is read once, on its first use, and kept in
// memory; set, delete, clear and reset change the memory copy, and save writes it back
// atomically (a temporary file in the same folder, synced, then renamed over the old one).
// reload throws unsaved changes away and reads the file again.
//
// A file that exists but does not hold a JSON object (or one nested deeper than the JSON
// depth limit) is never taken over: every operation on it reports the fault and nothing
// writes over it.
//
// The path stays inside the application-data folder: absolute paths, "..", and paths through
// a symbolic link (the file itself included) are refused, when the file is read and again
// when it is saved. Saved files are 0600 and the folders made for them 0700.

#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "dispatch/registry.hpp"

namespace velto::shell {

class KvStoreRegistry {
public:
    // An empty folder means the application-data folder could not be resolved: every
    // operation then fails with a text that says so.
    explicit KvStoreRegistry(std::filesystem::path app_data_dir);

    // One store operation by its name ("load", "get", "set", "has", "delete", "keys",
    // "values", "entries", "length", "clear", "reset", "reload", "save", "get_store") with
    // the page's arguments ({path, key?, value?}). The error is a JSON string.
    // Results: load, set, clear, reset, reload and save → null; get → the value or null;
    // has, delete → bool (delete: whether the key was there); keys, values → lists;
    // entries → a list of [key, value] pairs; length → a number; get_store → the path when
    // that file is in use, else null (it loads nothing). The others load the file first
    // when this is its first use.
    // Safe to call from any thread.
    dispatch::Reply call(std::string_view operation, const nlohmann::json& args);

private:
    struct Store {
        nlohmann::ordered_json data = nlohmann::ordered_json::object();
    };

    std::filesystem::path root_;
    std::mutex mutex_;
    std::map<std::string, Store> stores_;  // by the normalised relative path
};

}  // namespace velto::shell
