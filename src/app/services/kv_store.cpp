#include "app/services/kv_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <expected>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fmt/core.h>

namespace velto::shell {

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

bool only_blanks(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

// An absent (or empty) file is an empty store; anything else must be a JSON object.
std::expected<ordered_json, std::string> read_store_file(const fs::path& file, const fs::path& rel) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        int err = errno;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(file, ec))) return ordered_json::object();
        return std::unexpected(fmt::format("Cannot read store file {}: {}", rel.string(), std::strerror(err)));
    }
    std::error_code ec;
    if (fs::is_directory(file, ec)) return std::unexpected(fmt::format("Store file {} is a folder", rel.string()));
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::unexpected(fmt::format("Cannot read store file {}", rel.string()));
    if (only_blanks(content)) return ordered_json::object();
    ordered_json data = ordered_json::parse(content, nullptr, /*allow_exceptions=*/false);
    if (data.is_discarded())
        return std::unexpected(fmt::format("Store file {} is not valid JSON; it was left untouched", rel.string()));
    if (!data.is_object())
        return std::unexpected(fmt::format("Store file {} does not hold a JSON object; it was left untouched", rel.string()));
    return data;
}

bool write_all(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Readers see either the old file or the new one, whole, even if the machine stops halfway.
std::expected<void, std::string> write_atomically(const fs::path& file, const fs::path& rel, const std::string& content) {
    auto failed = [&](std::string_view what, int err) {
        return std::unexpected(fmt::format("Cannot save store file {}: {}: {}", rel.string(), what, std::strerror(err)));
    };
    const fs::path dir = file.parent_path();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return std::unexpected(fmt::format("Cannot save store file {}: cannot create its folder: {}", rel.string(), ec.message()));

    std::string tmpl = (dir / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return failed("cannot create a temporary file", errno);
    auto discard = [&](std::string_view what) {
        int err = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        return failed(what, err);
    };
    if (!write_all(fd, content)) return discard("cannot write");
    if (::fsync(fd) != 0) return discard("cannot sync");
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        return failed("cannot close", err);
    }
    if (::rename(tmpl.c_str(), file.c_str()) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        return failed("cannot replace the file", err);
    }
    // The rename itself is durable only once the folder is synced.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

}  // namespace

KvStoreRegistry::KvStoreRegistry(fs::path app_data_dir) : root_(std::move(app_data_dir)) {}

dispatch::Reply KvStoreRegistry::call(std::string_view operation, const json& args) {
    static const char* const known[] = {"load", "get",   "set",   "has",    "delete", "keys", "values",
                                        "entries", "length", "clear", "reset", "reload", "save", "get_store"};
    bool is_known = false;
    for (const char* k : known) is_known = is_known || operation == k;
    if (!is_known) return fail(fmt::format("Unknown store operation: {}", operation));

    auto rel = store_path(args);
    if (!rel) return fail(rel.error());
    const std::string id = rel->generic_string();

    std::lock_guard lock(mutex_);
    if (operation == "get_store") {
        if (stores_.count(id)) return ordered_json(id);
        return ordered_json(nullptr);
    }
    if (root_.empty()) return fail("The application-data folder is unavailable, so store files cannot be used");
    const fs::path file = root_ / *rel;

    if (operation == "reload") {
        auto data = read_store_file(file, *rel);
        if (!data) return fail(data.error());
        stores_[id].data = std::move(*data);
        return ordered_json(nullptr);
    }

    auto it = stores_.find(id);
    if (it == stores_.end()) {
        auto data = read_store_file(file, *rel);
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
        if (auto ok = write_atomically(file, *rel, text); !ok) return fail(ok.error());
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
    // set
    if (!args.contains("value")) return fail("Missing store value");
    data[*key] = ordered_json(args["value"]);
    return ordered_json(nullptr);
}

}  // namespace velto::shell
