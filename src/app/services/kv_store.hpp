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

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/thread_pool.hpp"
#include "dispatch/registry.hpp"

namespace velto::app::services {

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

    // The same without waiting, for the UI thread: the operation runs on the store thread, one
    // at a time in the order posted (so a save always sees the sets posted before it), and
    // `reply` is called there with the result. A slow disk then holds up store files only,
    // never the windows.
    void post(std::string operation, nlohmann::json args, std::function<void(dispatch::Reply)> reply);

    // Waits until every operation posted before it has run, at most `timeout`; false when time
    // ran out. Quitting calls it, so a save the page asked for is not cut off.
    bool drain(std::chrono::milliseconds timeout);

private:
    struct Store {
        nlohmann::ordered_json data = nlohmann::ordered_json::object();
    };

    std::filesystem::path root_;
    std::mutex mutex_;
    std::map<std::string, Store> stores_;  // by the normalised relative path
    // Last, so it finishes its queue before the stores go.
    core::ThreadPool worker_{{.min_threads = 0, .max_threads = 1, .name = "velto-store"}};
};

}  // namespace velto::app::services
