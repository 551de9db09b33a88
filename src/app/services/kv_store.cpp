#include "app/services/kv_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <expected>
#include <memory>
#include <utility>

#include <fmt/core.h>

#include "app/bridge/store_operations.hpp"
#include "core/fd.hpp"
#include "core/files.hpp"
#include "core/json_text.hpp"
#include "core/panic.hpp"

namespace velto::app::services {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

std::unexpected<ordered_json> fail(std::string text) { return std::unexpected(ordered_json(std::move(text))); }

// The relative path of a store file, normalised, or why it is refused. Only a plain
// relative path below the application-data folder is taken: anything that could name a
// file elsewhere (absolute, "..", a NUL byte) is refused before any file is touched.
std::expected<fs::path, std::string> store_path(const json& args) {
    if (!args.is_object() || !args.contains("path")) return std::unexpected(std::string("Missing store path"));
    const json& value = args["path"];
    if (!value.is_string())
        return std::unexpected(fmt::format("Invalid store path: expected a text, got {}", value.type_name()));
    const std::string text = value.get<std::string>();
    auto refuse = [&](std::string_view why) {
        return std::unexpected(fmt::format("Invalid store path: {} ({})", text, why));
    };
    if (text.empty()) return refuse("the path is empty");
    if (text.find('\0') != std::string::npos) return refuse("the path holds a NUL character");
    fs::path p(text);
    if (p.is_absolute() || text.front() == '/') return refuse("absolute paths are not allowed");
    for (const auto& part : p)
        if (part == "..") return refuse("\"..\" is not allowed");
    if (text.back() == '/') return refuse("the path names a folder");
    fs::path normal = p.lexically_normal();
    if (normal.empty() || normal == "." || normal.filename().empty() || normal.filename() == ".")
        return refuse("the path names no file");
    return normal;
}

std::expected<std::string, std::string> store_key(const json& args) {
    if (!args.contains("key")) return std::unexpected(std::string("Missing store key"));
    const json& key = args["key"];
    if (!key.is_string()) return std::unexpected(fmt::format("Invalid store key: expected a text, got {}", key.type_name()));
    return key.get<std::string>();
}

bool only_blanks(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

std::string link_refusal(const fs::path& rel, const fs::path& link) {
    return fmt::format("Invalid store path: {} (\"{}\" is a symbolic link)", rel.string(), link.string());
}

bool is_link_at(int dir, const char* name) {
    struct stat st {};
    return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

enum class Access { Read, Write };

// The folder that holds a store file, opened one component at a time from the data folder
// with O_NOFOLLOW: a symbolic link planted inside the data folder would otherwise lead reads
// and writes anywhere the link points. The data folder itself may be a link of the user's.
// For reading, a folder on the way that does not exist (or is a file) answers an empty
// descriptor: the store file is absent. For writing, missing folders are made 0700.
std::expected<core::Fd, std::string> open_store_folder(const fs::path& root, const fs::path& rel, Access access) {
    const bool write = access == Access::Write;
    auto failed = [&](int err) {
        return std::unexpected(
            write ? fmt::format("Cannot save store file {}: cannot create its folder: {}", rel.string(), std::strerror(err))
                  : fmt::format("Cannot read store file {}: {}", rel.string(), std::strerror(err)));
    };
    if (write) {
        if (auto made = core::files::ensure_private_dir(root); !made) return failed(made.error().value());
    }
    core::Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) {
        if (!write && (errno == ENOENT || errno == ENOTDIR)) return core::Fd();
        return failed(errno);
    }
    fs::path walked;
    for (const auto& part : rel.parent_path()) {
        walked /= part;
        for (int attempt = 0;; ++attempt) {
            core::Fd next(::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (next) {
                dir = std::move(next);
                break;
            }
            const int err = errno;
            // A link fails O_NOFOLLOW with ELOOP, or O_DIRECTORY with ENOTDIR, as a file does.
            if ((err == ELOOP || err == ENOTDIR) && is_link_at(dir.get(), part.c_str()))
                return std::unexpected(link_refusal(rel, walked));
            if (err == ENOENT && write && attempt == 0) {
                if (::mkdirat(dir.get(), part.c_str(), 0700) != 0 && errno != EEXIST) return failed(errno);
                continue;
            }
            if (!write && (err == ENOENT || err == ENOTDIR)) return core::Fd();
            return failed(err);
        }
    }
    return dir;
}

// An absent (or empty) file is an empty store; anything else must be a JSON object.
std::expected<ordered_json, std::string> read_store_file(const fs::path& root, const fs::path& rel) {
    auto dir = open_store_folder(root, rel, Access::Read);
    if (!dir) return std::unexpected(dir.error());
    if (!*dir) return ordered_json::object();
    const std::string name = rel.filename().string();
    // O_NONBLOCK: a FIFO under the name must not hold the caller up.
    core::Fd fd(::openat(dir->get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        const int err = errno;
        if (err == ENOENT) return ordered_json::object();
        if (err == ELOOP) return std::unexpected(link_refusal(rel, rel));
        return std::unexpected(fmt::format("Cannot read store file {}: {}", rel.string(), std::strerror(err)));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return std::unexpected(fmt::format("Cannot read store file {}: {}", rel.string(), std::strerror(errno)));
    if (S_ISDIR(st.st_mode)) return std::unexpected(fmt::format("Store file {} is a folder", rel.string()));
    if (!S_ISREG(st.st_mode)) return std::unexpected(fmt::format("Store file {} is not a regular file", rel.string()));
    std::string content;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof(buf));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(fmt::format("Cannot read store file {}: {}", rel.string(), std::strerror(errno)));
        if (n == 0) break;
        content.append(buf, static_cast<std::size_t>(n));
    }
    if (only_blanks(content)) return ordered_json::object();
    // Copying or writing out a value recurses once per level: a file nested without bound
    // would end the program on its first get.
    if (auto deep = core::json_depth_error(content))
        return std::unexpected(fmt::format("Store file {} cannot be used: {}; it was left untouched", rel.string(), *deep));
    auto data = core::parse_ordered_json_text(content);
    if (!data) return std::unexpected(fmt::format("Store file {} is not valid JSON; it was left untouched", rel.string()));
    if (!data->is_object())
        return std::unexpected(
            fmt::format("Store file {} does not hold a JSON object; it was left untouched", rel.string()));
    return std::move(*data);
}

// Relative to the folder's descriptor, opened through no link; the rename replaces the name
// itself, so a link planted there meanwhile is replaced, never followed.
std::expected<void, std::string> write_atomically(const fs::path& root, const fs::path& rel, const std::string& content) {
    auto dir = open_store_folder(root, rel, Access::Write);
    if (!dir) return std::unexpected(dir.error());
    const std::string name = rel.filename().string();
    if (is_link_at(dir->get(), name.c_str())) return std::unexpected(link_refusal(rel, rel));
    if (auto written = core::files::write_private_file_atomic_at(dir->get(), name, content); !written)
        return std::unexpected(fmt::format("Cannot save store file {}: could not {} it: {}", rel.string(),
                                           written.error().step, std::strerror(written.error().code)));
    return {};
}

}  // namespace

KvStoreRegistry::KvStoreRegistry(fs::path app_data_dir) : root_(std::move(app_data_dir)) {}

dispatch::Reply KvStoreRegistry::call(std::string_view operation, const json& args) {
    if (!bridge::is_store_operation(operation)) return fail(fmt::format("Unknown store operation: {}", operation));

    auto rel = store_path(args);
    if (!rel) return fail(rel.error());
    const std::string id = rel->generic_string();

    std::lock_guard lock(mutex_);
    if (operation == "get_store") {
        if (stores_.count(id)) return ordered_json(id);
        return ordered_json(nullptr);
    }
    if (root_.empty()) return fail("The application-data folder is unavailable, so store files cannot be used");

    if (operation == "reload") {
        auto data = read_store_file(root_, *rel);
        if (!data) return fail(data.error());
        stores_[id].data = std::move(*data);
        return ordered_json(nullptr);
    }

    auto it = stores_.find(id);
    if (it == stores_.end()) {
        auto data = read_store_file(root_, *rel);
        if (!data) return fail(data.error());
        it = stores_.emplace(id, Store{std::move(*data)}).first;
    }
    ordered_json& data = it->second.data;

    if (operation == "load") return ordered_json(nullptr);
    if (operation == "keys" || operation == "values" || operation == "entries") {
        ordered_json out = ordered_json::array();
        for (auto& [k, v] : data.items()) {
            if (operation == "keys") out.push_back(k);
            else if (operation == "values") out.push_back(v);
            else out.push_back(ordered_json::array({k, v}));
        }
        return out;
    }
    if (operation == "length") return ordered_json(data.size());
    if (operation == "clear" || operation == "reset") {
        // These files carry no defaults, so a reset leaves the store as empty as a clear.
        data = ordered_json::object();
        return ordered_json(nullptr);
    }
    if (operation == "save") {
        std::string text;
        try {
            text = data.dump(2);
        } catch (const std::exception& e) {
            return fail(fmt::format("Cannot save store file {}: {}", id, e.what()));
        }
        text += '\n';
        if (auto ok = write_atomically(root_, *rel, text); !ok) return fail(ok.error());
        return ordered_json(nullptr);
    }

    // The rest work on one key.
    auto key = store_key(args);
    if (!key) return fail(key.error());
    if (operation == "get") {
        auto found = data.find(*key);
        if (found == data.end()) return ordered_json(nullptr);
        return *found;
    }
    if (operation == "has") return ordered_json(data.contains(*key));
    if (operation == "delete") return ordered_json(data.erase(*key) > 0);

    if (!args.contains("value")) return fail("Missing store value");
    data[*key] = ordered_json(args["value"]);
    return ordered_json(nullptr);
}

void KvStoreRegistry::post(std::string operation, json args, std::function<void(dispatch::Reply)> reply) {
    auto job = std::make_shared<std::function<void()>>(
        [this, operation = std::move(operation), args = std::move(args), reply = std::move(reply)] {
            dispatch::Reply result;
            try {
                result = call(operation, args);
            } catch (...) {
                // The page still gets its one answer.
                result = fail(core::diagnostics::report_panic(std::current_exception()));
            }
            reply(std::move(result));
        });
    // Without a thread to run it, it runs here rather than not at all.
    if (!worker_.submit([job] { (*job)(); })) (*job)();
}

bool KvStoreRegistry::drain(std::chrono::milliseconds timeout) {
    struct Marker {
        std::mutex mutex;
        std::condition_variable cv;
        bool reached = false;
    };
    auto marker = std::make_shared<Marker>();
    auto reach = [marker] {
        std::lock_guard lock(marker->mutex);
        marker->reached = true;
        marker->cv.notify_all();
    };
    if (!worker_.submit(reach)) return true;  // no thread: everything already ran inline
    std::unique_lock lock(marker->mutex);
    return marker->cv.wait_for(lock, timeout, [&] { return marker->reached; });
}

}  // namespace velto::app::services
