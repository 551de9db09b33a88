#include "app/services/kv_store.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "temp_dir.hpp"

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using velto::shell::KvStoreRegistry;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

// Everything under a folder, as relative paths.
std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

struct Fixture {
    velto::test::TempDir tmp;
    fs::path data = tmp / "data";
    KvStoreRegistry stores{data};

    ordered_json ok(std::string_view op, json args) {
        auto r = stores.call(op, args);
        EXPECT_TRUE(r.has_value()) << op << " " << args.dump() << ": " << (r ? "" : r.error().dump());
        return r ? *r : ordered_json();
    }
    std::string err(std::string_view op, json args) {
        auto r = stores.call(op, args);
        EXPECT_FALSE(r.has_value()) << op << " " << args.dump() << " succeeded";
        if (r) return {};
        EXPECT_TRUE(r.error().is_string());
        return r.error().get<std::string>();
    }
};

}  // namespace

TEST(KvStore, KeepsValuesInOrderAndSavesThemForTheNextRun) {
    Fixture f;
    const json p = {{"path", "recent-applications.json"}};
    EXPECT_EQ(f.ok("get_store", p), nullptr);
    EXPECT_EQ(f.ok("load", p), nullptr);
    EXPECT_EQ(f.ok("get_store", p), "recent-applications.json");
    EXPECT_EQ(f.ok("length", p), 0);
    EXPECT_EQ(f.ok("get", {{"path", p["path"]}, {"key", "missing"}}), nullptr);

    const json list = json::array({{{"processName", "firefox"}, {"lastUsed", 1700000000000}}});
    f.ok("set", {{"path", p["path"]}, {"key", "recent-applications"}, {"value", list}});
    f.ok("set", {{"path", p["path"]}, {"key", "b"}, {"value", nullptr}});
    f.ok("set", {{"path", p["path"]}, {"key", "a"}, {"value", 3}});
    EXPECT_EQ(f.ok("keys", p), ordered_json({"recent-applications", "b", "a"}));
    EXPECT_EQ(f.ok("values", p), ordered_json({ordered_json(list), nullptr, 3}));
    EXPECT_EQ(f.ok("entries", p).dump(), ordered_json::array({{"recent-applications", list}, {"b", nullptr}, {"a", 3}}).dump());
    EXPECT_EQ(f.ok("has", {{"path", p["path"]}, {"key", "b"}}), true);
    EXPECT_EQ(f.ok("delete", {{"path", p["path"]}, {"key", "b"}}), true);
    EXPECT_EQ(f.ok("delete", {{"path", p["path"]}, {"key", "b"}}), false);
    EXPECT_EQ(f.ok("has", {{"path", p["path"]}, {"key", "b"}}), false);
    EXPECT_FALSE(fs::exists(f.data / "recent-applications.json")) << "nothing is written before save";

    EXPECT_EQ(f.ok("save", p), nullptr);
    auto on_disk = ordered_json::parse(read_file(f.data / "recent-applications.json"));
    EXPECT_EQ(on_disk.dump(), ordered_json({{"recent-applications", list}, {"a", 3}}).dump());
    EXPECT_EQ(listing(f.data), std::vector<std::string>{"recent-applications.json"}) << "no temporary file is left";

    KvStoreRegistry next_run(f.data);
    auto value = next_run.call("get", {{"path", "./recent-applications.json"}, {"key", "recent-applications"}});
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, ordered_json(list));
}

TEST(KvStore, ReloadDropsUnsavedChangesAndClearEmptiesTheStore) {
    Fixture f;
    write_file(f.data / "sub" / "s.json", R"({"kept": 1})");
    const json p = {{"path", "sub/s.json"}};
    f.ok("set", {{"path", "sub/s.json"}, {"key", "unsaved"}, {"value", true}});
    EXPECT_EQ(f.ok("length", p), 2);
    f.ok("reload", p);
    EXPECT_EQ(f.ok("keys", p), ordered_json({"kept"}));

    for (const char* op : {"clear", "reset"}) {
        SCOPED_TRACE(op);
        f.ok("reload", p);
        f.ok(op, p);
        EXPECT_EQ(f.ok("length", p), 0);
        EXPECT_EQ(read_file(f.data / "sub" / "s.json"), R"({"kept": 1})") << "the file changes only on save";
    }
    f.ok("save", p);
    EXPECT_EQ(ordered_json::parse(read_file(f.data / "sub" / "s.json")), ordered_json::object());
}

TEST(KvStore, RefusesPathsOutsideTheDataFolder) {
    Fixture f;
    const std::vector<std::pair<json, std::string>> cases = {
        {"/etc/passwd", "absolute"},
        {"../escape.json", ".."},
        {"a/../../escape.json", ".."},
        {"a/..", ".."},
        {"", "empty"},
        {".", "no file"},
        {"dir/", "folder"},
        {42, "expected a text"},
        {std::string("a\0b", 3), "NUL"},
    };
    for (const auto& [path, why] : cases) {
        SCOPED_TRACE(path.dump());
        for (const char* op : {"load", "set", "save", "get_store"}) {
            std::string e = f.err(op, {{"path", path}, {"key", "k"}, {"value", 1}});
            EXPECT_NE(e.find("Invalid store path"), std::string::npos) << e;
            EXPECT_NE(e.find(why), std::string::npos) << e;
        }
    }
    EXPECT_NE(f.err("load", json::object()).find("Missing store path"), std::string::npos);
    EXPECT_NE(f.err("get", {{"path", "ok.json"}}).find("Missing store key"), std::string::npos);
    EXPECT_NE(f.err("get", {{"path", "ok.json"}, {"key", 1}}).find("Invalid store key"), std::string::npos);
    EXPECT_NE(f.err("set", {{"path", "ok.json"}, {"key", "k"}}).find("Missing store value"), std::string::npos);
    EXPECT_NE(f.err("compact", {{"path", "ok.json"}}).find("Unknown store operation: compact"), std::string::npos);
    EXPECT_EQ(listing(f.tmp.path()), std::vector<std::string>{}) << "nothing was written anywhere";
}

TEST(KvStore, ACorruptFileIsReportedAndNeverWrittenOver) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{\"a\": 1,", "not valid JSON"},
        {"[1, 2]", "does not hold a JSON object"},
        {"\"text\"", "does not hold a JSON object"},
        {"{\"a\": \"\xff\"}", "not valid JSON"},
    };
    for (const auto& [content, why] : cases) {
        SCOPED_TRACE(content);
        Fixture f;
        write_file(f.data / "bad.json", content);
        const json p = {{"path", "bad.json"}};
        std::string e = f.err("load", p);
        EXPECT_NE(e.find("bad.json"), std::string::npos) << e;
        EXPECT_NE(e.find(why), std::string::npos) << e;
        f.err("set", {{"path", "bad.json"}, {"key", "k"}, {"value", 1}});
        f.err("save", p);
        f.err("clear", p);
        EXPECT_EQ(f.ok("get_store", p), nullptr);
        EXPECT_EQ(read_file(f.data / "bad.json"), content);
        EXPECT_EQ(listing(f.data), std::vector<std::string>{"bad.json"});
    }
    // An empty file holds nothing to lose: it reads as an empty store.
    Fixture f;
    write_file(f.data / "empty.json", "\n");
    EXPECT_EQ(f.ok("length", {{"path", "empty.json"}}), 0);
}

TEST(KvStore, AFailedSaveReportsTheFaultAndKeepsTheValues) {
    Fixture f;
    write_file(f.data / "blocker", "a file where a folder should be");
    const json p = {{"path", "blocker/s.json"}};
    f.ok("set", {{"path", "blocker/s.json"}, {"key", "k"}, {"value", "v"}});
    std::string e = f.err("save", p);
    EXPECT_NE(e.find("Cannot save store file blocker/s.json"), std::string::npos) << e;
    EXPECT_EQ(f.ok("get", {{"path", "blocker/s.json"}, {"key", "k"}}), "v");
    EXPECT_EQ(listing(f.data), std::vector<std::string>{"blocker"});
}

TEST(KvStore, WithoutADataFolderEveryOperationSaysSo) {
    KvStoreRegistry stores{fs::path()};
    for (const char* op : {"load", "get", "save"}) {
        auto r = stores.call(op, {{"path", "s.json"}, {"key", "k"}});
        ASSERT_FALSE(r.has_value());
        EXPECT_NE(r.error().get<std::string>().find("application-data folder is unavailable"), std::string::npos);
    }
}
