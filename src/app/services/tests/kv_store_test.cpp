/*
 * Exercises KvStoreRegistry, which keeps JSON key-value stores named by paths relative to a data
 * folder, through call, which returns its reply, and post, which answers later on another thread.
 * Most tests build a Fixture, run operations through ok or err, and compare the replies with the
 * bytes or the listing found on disk. Changes stay in memory until save, so the tests look at both
 * sides: values through get, keys and length, files through read_file. Refused paths, symbolic
 * links, damaged or too deeply nested files, file modes and the order of posted operations are
 * covered as well.
 */
#include "app/services/kv_store.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/core.h>

#include "temp_dir.hpp"

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using velto::app::services::KvStoreRegistry;

namespace {

// A file that cannot be opened gives an empty string, so comparing with non-empty expected content
// also catches a missing file.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const std::string& content) {
    // The data folder often does not exist yet, so the parents are made first. The temporary
    // stream below closes at the end of its statement, so the bytes are on disk before a store
    // reads them.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

// Everything under a folder, as relative paths.
std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
    // Directory iteration has no defined order; sorting makes the result comparable with a literal
    // list.
    std::sort(out.begin(), out.end());
    return out;
}

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    // This value lies above the 07777 mask, so a failed lstat can never look like a real mode.
    if (::lstat(p.c_str(), &st) != 0) return 01000000;
    return st.st_mode & 07777;
}

// Gives arrays inside arrays, the innermost one empty: nested(3) is "[[[]]]", always two
// characters a level.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Members are built in the order declared, since data needs tmp and stores needs data. The data
// folder itself is not created here; a test that needs it beforehand makes it.
struct Fixture {
    velto::test::TempDir tmp;
    fs::path data = tmp / "data";
    KvStoreRegistry stores{data};

    // A failure is recorded but does not stop the test. It then yields a null value, which would
    // equal an expected nullptr, so the check inside is what catches it.
    ordered_json ok(std::string_view op, json args) {
        auto r = stores.call(op, args);
        EXPECT_TRUE(r.has_value()) << op << " " << args.dump() << ": " << (r ? "" : r.error().dump());
        return r ? *r : ordered_json();
    }
    // Returns the error text for the caller to search. An unexpected success gives an empty
    // string, so a later search for a phrase fails too.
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
    // Before load the store is not open and the answer is null; after it the answer is the path.
    EXPECT_EQ(f.ok("get_store", p), nullptr);
    EXPECT_EQ(f.ok("load", p), nullptr);
    EXPECT_EQ(f.ok("get_store", p), "recent-applications.json");
    EXPECT_EQ(f.ok("length", p), 0);
    EXPECT_EQ(f.ok("get", {{"path", p["path"]}, {"key", "missing"}}), nullptr);

    // The number does not fit in 32 bits, so the round trip also covers 64-bit integers.
    const json list = json::array({{{"processName", "firefox"}, {"lastUsed", 1700000000000}}});
    f.ok("set", {{"path", p["path"]}, {"key", "recent-applications"}, {"value", list}});
    // A null value is a real entry. Since get answers null for a missing key too, has is what
    // tells the two apart.
    f.ok("set", {{"path", p["path"]}, {"key", "b"}, {"value", nullptr}});
    f.ok("set", {{"path", p["path"]}, {"key", "a"}, {"value", 3}});
    // Sorted order would be a, b, recent-applications, so this result can only come from keeping
    // the order of insertion.
    EXPECT_EQ(f.ok("keys", p), ordered_json({"recent-applications", "b", "a"}));
    EXPECT_EQ(f.ok("values", p), ordered_json({ordered_json(list), nullptr, 3}));
    // A plain braced list of pairs that start with a string would turn into a JSON object;
    // ordered_json::array keeps it a list of pairs.
    EXPECT_EQ(f.ok("entries", p).dump(),
              ordered_json::array({{"recent-applications", list}, {"b", nullptr}, {"a", 3}}).dump());
    EXPECT_EQ(f.ok("has", {{"path", p["path"]}, {"key", "b"}}), true);
    EXPECT_EQ(f.ok("delete", {{"path", p["path"]}, {"key", "b"}}), true);
    // Deleting an absent key is no error; the answer just turns to false.
    EXPECT_EQ(f.ok("delete", {{"path", p["path"]}, {"key", "b"}}), false);
    EXPECT_EQ(f.ok("has", {{"path", p["path"]}, {"key", "b"}}), false);
    EXPECT_FALSE(fs::exists(f.data / "recent-applications.json")) << "nothing is written before save";

    EXPECT_EQ(f.ok("save", p), nullptr);
    auto on_disk = ordered_json::parse(read_file(f.data / "recent-applications.json"));
    EXPECT_EQ(on_disk.dump(), ordered_json({{"recent-applications", list}, {"a", 3}}).dump());
    EXPECT_EQ(listing(f.data), std::vector<std::string>{"recent-applications.json"}) << "no temporary file is left";

    // A second registry on the same folder knows only what was saved. The leading "./" must still
    // lead to the same file.
    KvStoreRegistry next_run(f.data);
    auto value = next_run.call("get", {{"path", "./recent-applications.json"}, {"key", "recent-applications"}});
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, ordered_json(list));
}

TEST(KvStore, ReloadDropsUnsavedChangesAndClearEmptiesTheStore) {
    Fixture f;
    write_file(f.data / "sub" / "s.json", R"({"kept": 1})");
    const json p = {{"path", "sub/s.json"}};
    // No load comes first: set has to read the file itself, which is why the length is 2, one kept
    // key and one unsaved.
    f.ok("set", {{"path", "sub/s.json"}, {"key", "unsaved"}, {"value", true}});
    EXPECT_EQ(f.ok("length", p), 2);
    f.ok("reload", p);
    EXPECT_EQ(f.ok("keys", p), ordered_json({"kept"}));

    for (const char* op : {"clear", "reset"}) {
        SCOPED_TRACE(op);
        // Brings back the key from the file before each operation. Without it the second pass
        // would start from a store that is already empty and prove nothing.
        f.ok("reload", p);
        f.ok(op, p);
        EXPECT_EQ(f.ok("length", p), 0);
        EXPECT_EQ(read_file(f.data / "sub" / "s.json"), R"({"kept": 1})") << "the file changes only on save";
    }
    // The store is still empty in memory from the last pass, so this save replaces the old content
    // with an empty object.
    f.ok("save", p);
    EXPECT_EQ(ordered_json::parse(read_file(f.data / "sub" / "s.json")), ordered_json::object());
}

TEST(KvStore, RefusesPathsOutsideTheDataFolder) {
    Fixture f;
    // Each path is paired with a word its refusal must contain. "a/.." is refused although it
    // would resolve to the data folder itself, and "a/../../escape.json" climbs out only in its
    // second step. The explicit length 3 keeps the zero byte inside the last string.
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
            // Key and value are sent to every operation, so the path is the only thing left to
            // complain about.
            std::string e = f.err(op, {{"path", path}, {"key", "k"}, {"value", 1}});
            EXPECT_NE(e.find("Invalid store path"), std::string::npos) << e;
            EXPECT_NE(e.find(why), std::string::npos) << e;
        }
    }
    EXPECT_NE(f.err("load", json::object()).find("Missing store path"), std::string::npos);
    EXPECT_NE(f.err("get", {{"path", "ok.json"}}).find("Missing store key"), std::string::npos);
    EXPECT_NE(f.err("get", {{"path", "ok.json"}, {"key", 1}}).find("Invalid store key"), std::string::npos);
    // An absent value is an error, whereas an explicit null is stored like any other value.
    EXPECT_NE(f.err("set", {{"path", "ok.json"}, {"key", "k"}}).find("Missing store value"), std::string::npos);
    EXPECT_NE(f.err("compact", {{"path", "ok.json"}}).find("Unknown store operation: compact"), std::string::npos);
    // The listing starts one level above the data folder, so a file written through "../" would
    // show up here.
    EXPECT_EQ(listing(f.tmp.path()), std::vector<std::string>{}) << "nothing was written anywhere";
}

TEST(KvStore, ACorruptFileIsReportedAndNeverWrittenOver) {
    // Two kinds of damage: text that does not parse, and valid JSON whose top level is not an
    // object. The byte \xff is not valid UTF-8, so that text fails although its braces match.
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
        // None of these may fall back to an empty store, because saving that would destroy the
        // damaged file, which may still be repaired by hand.
        f.err("set", {{"path", "bad.json"}, {"key", "k"}, {"value", 1}});
        f.err("save", p);
        f.err("clear", p);
        // Null shows that the failed attempts left no half-opened store behind.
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
    // A plain file in the place of a parent folder makes the save fail for any user, while
    // permission bits would not stop root.
    write_file(f.data / "blocker", "a file where a folder should be");
    const json p = {{"path", "blocker/s.json"}};
    f.ok("set", {{"path", "blocker/s.json"}, {"key", "k"}, {"value", "v"}});
    std::string e = f.err("save", p);
    EXPECT_NE(e.find("Cannot save store file blocker/s.json"), std::string::npos) << e;
    EXPECT_EQ(f.ok("get", {{"path", "blocker/s.json"}, {"key", "k"}}), "v");
    EXPECT_EQ(listing(f.data), std::vector<std::string>{"blocker"});
}

TEST(KvStore, WithoutADataFolderEveryOperationSaysSo) {
    // An empty path means there is no data folder. The operations must report that and not resolve
    // s.json against the working directory.
    KvStoreRegistry stores{fs::path()};
    for (const char* op : {"load", "get", "save"}) {
        auto r = stores.call(op, {{"path", "s.json"}, {"key", "k"}});
        ASSERT_FALSE(r.has_value());
        EXPECT_NE(r.error().get<std::string>().find("application-data folder is unavailable"), std::string::npos);
    }
}

TEST(KvStore, RefusesPathsThroughASymbolicLinkAndTouchesNothingBehindIt) {
    struct Case {
        const char* name;
        const char* path;
        const char* link;  // reported as the link in the refusal
        std::function<void(const fs::path& data, const fs::path& outside)> plant;
    };
    // The last link leads to a file that does not exist. A check that follows links would take it
    // for a new store, and saving could then create missing.json outside.
    const std::vector<Case> cases = {
        {"a folder on the way", "linkdir/p.json", "linkdir",
         [](const fs::path& d, const fs::path& o) { fs::create_directory_symlink(o, d / "linkdir"); }},
        {"a folder deeper down", "sub/linkdir/p.json", "sub/linkdir",
         [](const fs::path& d, const fs::path& o) {
             fs::create_directories(d / "sub");
             fs::create_directory_symlink(o, d / "sub" / "linkdir");
         }},
        {"the store file itself", "p.json", "p.json",
         [](const fs::path& d, const fs::path& o) { fs::create_symlink(o / "p.json", d / "p.json"); }},
        {"the store file, leading nowhere", "q.json", "q.json",
         [](const fs::path& d, const fs::path& o) { fs::create_symlink(o / "missing.json", d / "q.json"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const fs::path outside = f.tmp / "outside";
        write_file(outside / "p.json", R"({"secret": "hunter2"})");
        // Each plant function puts its link straight into the data folder, which the fixture has
        // not created.
        fs::create_directories(f.data);
        c.plant(f.data, outside);
        const json p = {{"path", c.path}};
        for (const char* op : {"load", "get", "entries", "reload", "save"}) {
            // The key exists in the file behind the link, so following the link would make get
            // succeed.
            std::string e = f.err(op, {{"path", c.path}, {"key", "secret"}});
            // The refusal names the link and not just the path: for sub/linkdir/p.json it quotes
            // "sub/linkdir".
            EXPECT_EQ(e, fmt::format("Invalid store path: {} (\"{}\" is a symbolic link)", c.path, c.link)) << op;
        }
        f.err("set", {{"path", c.path}, {"key", "k"}, {"value", 1}});
        EXPECT_EQ(f.ok("get_store", p), nullptr);
        EXPECT_EQ(listing(outside), std::vector<std::string>{"p.json"});
        EXPECT_EQ(read_file(outside / "p.json"), R"({"secret": "hunter2"})");
    }
}

TEST(KvStore, ALinkPlantedAfterLoadIsNotFollowedBySave) {
    // The first case swaps the parent folder for a link, the second the file itself. Both happen
    // while the store is open, so a check made only at load would miss them.
    const std::vector<std::pair<const char*, std::function<void(const fs::path&, const fs::path&)>>> cases = {
        {"sub/p.json",
         [](const fs::path& d, const fs::path& o) {
             fs::rename(d / "sub", d / "moved");
             fs::create_directory_symlink(o, d / "sub");
         }},
        {"p.json",
         [](const fs::path& d, const fs::path& o) {
             fs::remove(d / "p.json");
             fs::create_symlink(o / "p.json", d / "p.json");
         }},
    };
    for (const auto& [path, plant] : cases) {
        SCOPED_TRACE(path);
        Fixture f;
        const fs::path outside = f.tmp / "outside";
        write_file(outside / "p.json", "{}");
        write_file(f.data / path, R"({"a": 1})");
        f.ok("set", {{"path", path}, {"key", "typed"}, {"value", "hunter2"}});
        plant(f.data, outside);
        std::string e = f.err("save", {{"path", path}});
        EXPECT_NE(e.find("is a symbolic link"), std::string::npos) << e;
        EXPECT_EQ(read_file(outside / "p.json"), "{}");
        EXPECT_EQ(listing(outside), std::vector<std::string>{"p.json"});
        EXPECT_EQ(f.ok("get", {{"path", path}, {"key", "typed"}}), "hunter2") << "the values are kept";
    }
}

TEST(KvStore, SavedFilesAndTheirFoldersAreTheUsersAlone) {
    Fixture f;
    fs::create_directories(f.data);
    ::chmod(f.data.c_str(), 0755);  // as an earlier version left it
    // Under this mask a file created with 0666 would end up as 0644, so the private modes below
    // must come from the store. The mask belongs to the whole process and is put back afterwards.
    const mode_t old = ::umask(022);
    f.ok("set", {{"path", "a/b/s.json"}, {"key", "typed"}, {"value", "hunter2"}});
    f.ok("save", {{"path", "a/b/s.json"}});
    f.ok("set", {{"path", "top.json"}, {"key", "k"}, {"value", 1}});
    f.ok("save", {{"path", "top.json"}});
    ::umask(old);
    // The empty name stands for the data folder itself, which must go from 0755 to 0700 although
    // it already existed.
    for (const char* d : {"", "a", "a/b"}) EXPECT_EQ(mode_of(f.data / d), 0700u) << d;
    EXPECT_EQ(mode_of(f.data / "a/b/s.json"), 0600u);
    EXPECT_EQ(mode_of(f.data / "top.json"), 0600u);
}

TEST(KvStore, AFileNestedBeyondTheDepthLimitIsRefusedAtLoad) {
    Fixture f;
    // Copying or writing out this value recursed once per level, past the end of the stack.
    const std::string deep = R"({"a": )" + nested(100000) + "}";
    write_file(f.data / "deep.json", deep);
    for (const char* op : {"load", "get", "entries", "values", "save"}) {
        std::string e = f.err(op, {{"path", "deep.json"}, {"key", "a"}});
        EXPECT_EQ(e,
                  "Store file deep.json cannot be used: JSON text is nested deeper than 512 levels; it was left untouched")
            << op;
    }
    EXPECT_EQ(read_file(f.data / "deep.json"), deep);

    // At the limit the file is an ordinary store.
    write_file(f.data / "limit.json", R"({"a": )" + nested(511) + "}");
    // The object is one level and the arrays are 511, exactly the limit of 512. The value comes
    // back as 511 opening and 511 closing brackets.
    EXPECT_EQ(f.ok("get", {{"path", "limit.json"}, {"key", "a"}}).dump().size(), 2 * 511u);
}

namespace {

// The replies of posted operations, in the order they arrived, with the thread they came on.
struct Replies {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::pair<std::string, velto::dispatch::Reply>> got;
    std::set<std::thread::id> threads;

    // The callback keeps a pointer to this object, so the object has to be alive whenever a reply
    // arrives. The lock is needed because replies come in on the store thread while the test
    // reads.
    std::function<void(velto::dispatch::Reply)> named(std::string name) {
        return [this, name](velto::dispatch::Reply r) {
            std::lock_guard lock(mutex);
            got.emplace_back(name, std::move(r));
            threads.insert(std::this_thread::get_id());
            cv.notify_all();
        };
    }
    // Returns at once when enough replies are already in, and false after 10 seconds, so a lost
    // reply fails the test and does not hang it.
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return got.size() >= count; });
    }
};

}  // namespace

// The UI thread posts and goes on; the store thread runs the operations in the order posted.
TEST(KvStore, PostedOperationsRunInOrderOffTheCallingThread) {
    Fixture f;
    Replies replies;
    // The first reply waits at the gate, holding up the store thread: everything posted after
    // it must still come back to the poster at once, and be answered only afterwards.
    std::mutex gate_mutex;
    std::condition_variable gate_cv;
    bool open = false;
    f.stores.post("load", {{"path", "s.json"}}, [&, first = replies.named("load")](velto::dispatch::Reply r) {
        std::unique_lock wait(gate_mutex);
        // The limit frees the store thread even if the gate is never opened.
        gate_cv.wait_for(wait, std::chrono::seconds(10), [&] { return open; });
        first(std::move(r));
    });
    // The sets write 0 to 19 to one key, so any change of order would show in the final value.
    for (int i = 0; i < 20; ++i)
        f.stores.post("set", {{"path", "s.json"}, {"key", "k"}, {"value", i}}, replies.named("set"));
    f.stores.post("save", {{"path", "s.json"}}, replies.named("save"));
    f.stores.post("get", {{"path", "s.json"}, {"key", "k"}}, replies.named("get"));
    {
        std::lock_guard lock(replies.mutex);
        EXPECT_TRUE(replies.got.empty()) << "nothing answered while the store thread is held";
    }
    // The gate still holds the store thread, so drain must run out of time and say so.
    EXPECT_FALSE(f.stores.drain(std::chrono::milliseconds(1))) << "the queue is not through yet";
    {
        std::lock_guard lock(gate_mutex);
        // Set under the mutex, so the waiting callback cannot miss the change between its check
        // and its sleep.
        open = true;
    }
    gate_cv.notify_all();

    // One load, 20 sets, one save and one get make 23 replies: load at index 0, the sets at 1 to
    // 20, save at 21, get at 22.
    ASSERT_TRUE(replies.wait_for(23));
    EXPECT_TRUE(f.stores.drain(std::chrono::seconds(10)));
    std::lock_guard lock(replies.mutex);
    ASSERT_EQ(replies.got.size(), 23u);
    EXPECT_EQ(replies.got.front().first, "load");
    EXPECT_EQ(replies.got[21].first, "save");
    EXPECT_EQ(replies.got.back().first, "get");
    EXPECT_EQ(replies.got.back().second, velto::dispatch::Reply(ordered_json(19))) << "the last set wins";
    for (const auto& [name, reply] : replies.got) EXPECT_TRUE(reply.has_value()) << name;
    EXPECT_EQ(replies.threads.size(), 1u);
    EXPECT_FALSE(replies.threads.contains(std::this_thread::get_id()));
    EXPECT_EQ(json::parse(read_file(f.data / "s.json")), json({{"k", 19}}));
}

TEST(KvStore, APostedFailureIsAnsweredLikeACall) {
    Fixture f;
    Replies replies;
    f.stores.post("get", {{"path", "../out.json"}, {"key", "k"}}, replies.named("get"));
    f.stores.post("rename", {{"path", "s.json"}}, replies.named("rename"));
    ASSERT_TRUE(replies.wait_for(2));
    std::lock_guard lock(replies.mutex);
    // The same arguments go through call, so both routes must give the same error.
    EXPECT_EQ(replies.got[0].second, f.stores.call("get", {{"path", "../out.json"}, {"key", "k"}}));
    EXPECT_EQ(replies.got[1].second,
              velto::dispatch::Reply(std::unexpected(ordered_json("Unknown store operation: rename"))));
}
