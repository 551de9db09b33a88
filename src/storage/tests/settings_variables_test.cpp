/*
 * Exercises the settings and global-variable commands against a freshly migrated database, from
 * argument errors to concurrent writers. Most tests go through the fixture's call(), which finds a
 * command by name and runs its body, and then look at the stored rows through the pool to see ids
 * and timestamps that the answers leave out. Others call the storage functions directly from
 * several threads, or send commands through a real Dispatcher. A new database already holds seven
 * settings, so the totals expected here start from 7. Where a later timestamp is expected, a short
 * sleep separates the writes, because times are compared in milliseconds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "dispatch/dispatcher.hpp"
#include "fixture.hpp"
#include "storage/settings.hpp"
#include "storage/variables.hpp"

namespace velto::storage {
namespace {

using nlohmann::json;
using test_support::StorageTest;

// Reads the full row straight from the table, because get_setting answers with the value alone.
// The outer result is unwrapped here; the optional that remains is empty when the key has no row.
std::optional<Row> setting_row(Pool& p, const std::string& key) {
    return *p.query_one("SELECT * FROM app_settings WHERE key = ?", {key});
}

TEST_F(StorageTest, FreshDatabaseHoldsTheSevenSeededSettings) {
    auto all = call("get_all_settings").value();
    // Dumping and parsing again turns the answer into a plain json object, whose comparison
    // ignores the order of the keys. Every value is text, including "true" and "300".
    EXPECT_EQ(json::parse(all.dump()),
              json::parse(R"({"autoSave.mode":"auto","autoSave.duration":"short","locale":"fr","theme":"dark",
        "progressive.enabled":"true","progressive.duration":"300","progressive.easing":"ease-out"})"));
}

TEST_F(StorageTest, SettingsRoundTrip) {
    // A key without a row answers null rather than an error. Keys are matched with their case, so
    // "Locale" does not find the seeded "locale".
    EXPECT_EQ(call("get_setting", {{"key", "overlay.opacity"}}).value(), nullptr);
    EXPECT_EQ(call("get_setting", {{"key", "Locale"}}).value(), nullptr);
    EXPECT_EQ(call("set_setting", {{"key", "overlay.opacity"}, {"value", "80"}}).value(), nullptr);
    auto first = setting_row(*pool(), "overlay.opacity");
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // a later millisecond for the second write
    // The empty string is a value of its own and must come back as "", not as the null that stands
    // for a missing key. The unchanged id and created_at below show that a second write updates
    // the row in place.
    EXPECT_EQ(call("set_setting", {{"key", "overlay.opacity"}, {"value", ""}}).value(), nullptr);
    auto second = setting_row(*pool(), "overlay.opacity");
    EXPECT_EQ(call("get_setting", {{"key", "overlay.opacity"}}).value(), "");
    EXPECT_EQ(*second->int64("id"), *first->int64("id"));
    EXPECT_EQ(*second->int64("created_at"), *first->int64("created_at"));
    EXPECT_GT(*second->int64("updated_at"), *first->int64("updated_at"));
    // Any key is stored, and values are bound, never spliced into the SQL.
    const std::string odd = "x'); DROP TABLE app_settings; --";
    EXPECT_EQ(call("set_setting", {{"key", odd}, {"value", odd}}).value(), nullptr);
    EXPECT_EQ(call("get_setting", {{"key", odd}}).value(), odd);
}

TEST_F(StorageTest, SettingsArgumentsAreReadInTableOrder) {
    EXPECT_EQ(call("get_setting", json::object()).error(),
              "invalid args `key` for command `get_setting`: command get_setting missing required key key");
    // Both arguments are wrong here, yet the error speaks of the key: arguments are read in order
    // and the first problem ends the call. The wrong type of value is reported only once the key
    // is present.
    EXPECT_EQ(call("set_setting", {{"value", 5}}).error(),
              "invalid args `key` for command `set_setting`: command set_setting missing required key key");
    EXPECT_EQ(call("set_setting", {{"key", "k"}, {"value", 5}}).error(),
              "invalid args `value` for command `set_setting`: invalid type: integer `5`, expected a string");
}

// Runs the import on a series of texts against one database, so the writes add up from case to
// case. The answer counts the settings actually taken over.
TEST_F(StorageTest, LegacySettingsImport) {
    struct Case {
        std::string text;
        std::string answer;
    };
    // Entries of the wrong type are skipped without an error: with a numeric locale and a text
    // theme, 1 is counted. The full object yields 2 from autoSave, 2 from locale and theme and 3
    // from progressive, so 7, and "other" is ignored. A text "true", a duration of 1.5 and a flat
    // "autoSave.mode" key count for nothing. 9223372036854775808 is one more than a signed 64-bit
    // integer can hold, so it is skipped too.
    const Case cases[] = {
        {"", "No legacy settings to migrate"},
        {"{}", "Migrated 0 settings from localStorage"},
        {"[]", "Migrated 0 settings from localStorage"},
        {"5", "Migrated 0 settings from localStorage"},
        {"null", "Migrated 0 settings from localStorage"},
        {R"({"locale": 5, "theme": "slate"})", "Migrated 1 settings from localStorage"},
        {R"({"autoSave": {"mode": "manual", "duration": "long"}, "locale": "en", "theme": "light",
             "progressive": {"enabled": false, "duration": -20, "easing": "linear"}, "other": 1})",
         "Migrated 7 settings from localStorage"},
        {R"({"progressive": {"enabled": "true", "duration": 1.5}, "autoSave.mode": "manual"})",
         "Migrated 0 settings from localStorage"},
        {R"({"progressive": {"duration": 9223372036854775808}})", "Migrated 0 settings from localStorage"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call("migrate_settings_from_localstorage", {{"legacySettings", c.text}}).value(), c.answer) << c.text;
    // These are the values of the full object: its "light" replaced the earlier "slate", and the
    // later cases that counted 0 left it alone. The boolean and the number are stored as text.
    auto all = call("get_all_settings").value();
    EXPECT_EQ(all["autoSave.mode"], "manual");
    EXPECT_EQ(all["progressive.enabled"], "false");
    EXPECT_EQ(all["progressive.duration"], "-20");
    EXPECT_EQ(all["theme"], "light");
}

// Unlike set_setting, which keeps the row, the import puts a new one in its place: the id changes
// and created_at starts again, equal to updated_at. Code that holds on to a setting's id cannot
// expect it to survive an import.
TEST_F(StorageTest, LegacySettingsImportReplacesRows) {
    ASSERT_TRUE(call("set_setting", {{"key", "locale"}, {"value", "fr"}}));
    auto before = setting_row(*pool(), "locale");
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    ASSERT_TRUE(call("migrate_settings_from_localstorage", {{"legacySettings", R"({"locale":"en"})"}}));
    auto after = setting_row(*pool(), "locale");
    EXPECT_EQ(*after->text("value"), "en");
    EXPECT_NE(*after->int64("id"), *before->int64("id"));
    EXPECT_GT(*after->int64("created_at"), *before->int64("created_at"));
    EXPECT_EQ(*after->int64("created_at"), *after->int64("updated_at"));
}

TEST_F(StorageTest, BrokenLegacySettingsWriteNothing) {
    auto before = call("get_all_settings").value();
    auto e = call("migrate_settings_from_localstorage", {{"legacySettings", "{"}}).error();
    EXPECT_TRUE(e["message"].get<std::string>().starts_with("Failed to parse legacy settings: ")) << e;
    EXPECT_TRUE(e.contains("category"));
    // Past the depth limit, however deep: refused before it is read.
    for (std::size_t levels : {512, 100000}) {
        // The enclosing object counts as a level, so 512 arrays make 513 levels, one too many. The
        // text also carries a usable locale "en", which differs from the seeded "fr" and would
        // show up if any part had been imported.
        const std::string deep = R"({"locale":"en","x":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
        auto d = call("migrate_settings_from_localstorage", {{"legacySettings", deep}});
        ASSERT_FALSE(d) << levels;
        EXPECT_EQ(d.error()["message"], "Failed to parse legacy settings: JSON text is nested deeper than 512 levels");
    }
    // This comparison has to come before the import below, which succeeds and changes the locale.
    EXPECT_EQ(call("get_all_settings").value(), before);
    // 511 arrays and the enclosing object make exactly 512 levels, the deepest text that is
    // accepted.
    const std::string at_limit = R"({"locale":"en","x":)" + std::string(511, '[') + std::string(511, ']') + "}";
    EXPECT_EQ(call("migrate_settings_from_localstorage", {{"legacySettings", at_limit}}).value(),
              "Migrated 1 settings from localStorage");
}

// U+0000 is text like any other: stored, answered and listed whole.
TEST_F(StorageTest, TextsWithNulRoundTrip) {
    using namespace std::string_literals;
    // Goes through the dispatcher's run_body instead of the fixture's call(), so the texts also
    // pass the handling that run_body adds. The name must belong to a registered command, because
    // the lookup is dereferenced directly.
    auto answer = [&](const std::string& name, const nlohmann::json& args = nlohmann::json::object()) {
        return dispatch::Dispatcher::run_body(*commands.find(name), args, context);
    };
    // The s suffix keeps the full length of 3. Without it the literal would be read as a C string
    // and end at the zero, leaving just "a".
    const std::string value = "a\0b"s;

    ASSERT_EQ(answer("set_setting", {{"key", "k\0"s}, {"value", value}}).value(), nullptr);
    EXPECT_EQ(answer("get_setting", {{"key", "k\0"s}}).value(), value);
    auto settings = answer("get_all_settings");
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ((*settings)["k\0"s], value);

    auto made = answer("create_global_variable", {{"name", "n\0"s}, {"value", value}});
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ((*made)["value"], value);
    EXPECT_EQ((*made)["name"], "n\0"s);
    auto list = answer("get_all_global_variables");
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0]["value"].get<std::string>().size(), 3u);
    ASSERT_EQ(answer("update_global_variable", {{"id", (*made)["id"]}, {"name", "n\0"s}, {"value", "\0\0"s}}).value(),
              nullptr);
    EXPECT_EQ(answer("get_all_global_variables").value()[0]["value"], "\0\0"s);
}

// Installs a trigger that refuses the locale row, which the import reaches after autoSave.mode and
// autoSave.duration. RAISE(ABORT) undoes only the statement that failed, so the two earlier rows
// disappear only if the import runs in one transaction and rolls it back.
TEST_F(StorageTest, FailingLegacySettingsImportLeavesNoHalfImport) {
    // The third row of the import is refused: the two before it must not stay.
    ASSERT_TRUE(
        pool()->execute("CREATE TRIGGER refuse_locale BEFORE INSERT ON app_settings WHEN NEW.key = 'locale' "
                        "BEGIN SELECT RAISE(ABORT, 'locale refused'); END"));
    auto before = call("get_all_settings").value();
    auto e = call("migrate_settings_from_localstorage",
                  {{"legacySettings", R"({"autoSave":{"mode":"manual","duration":"long"},"locale":"en"})"}})
                 .error();
    EXPECT_EQ(e["message"], "locale refused");
    EXPECT_EQ(call("get_all_settings").value(), before);
}

TEST_F(StorageTest, VariablesRoundTrip) {
    // The three names are created out of order and come back sorted by byte value: "B" is 0x42,
    // "a" is 0x61 and "b" is 0x62. Names that differ only in case are separate variables.
    for (const char* n : {"b", "B", "a"}) ASSERT_TRUE(call("create_global_variable", {{"name", n}, {"value", "v"}}));
    auto list = call("get_all_global_variables").value();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["name"], "B");
    EXPECT_EQ(list[1]["name"], "a");
    EXPECT_EQ(list[2]["name"], "b");
    // The fields must come in this fixed order, which is not alphabetical, so the answer has to be
    // built with a json type that keeps insertion order.
    std::vector<std::string> keys;
    for (auto it = list[0].begin(); it != list[0].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "value", "created_at", "updated_at"}));

    auto made = call("create_global_variable", {{"name", "counter"}, {"value", "1"}}).value();
    std::string id = made["id"];
    // The id has the shape of a version 4 UUID: 36 characters with dashes after 8, 12, 16 and 20
    // digits, and the version digit 4 at index 14.
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[8], '-');
    EXPECT_EQ(id[13], '-');
    EXPECT_EQ(id[18], '-');
    EXPECT_EQ(id[23], '-');
    EXPECT_EQ(id[14], '4');
    EXPECT_EQ(made["created_at"], made["updated_at"]);

    auto dup = call("create_global_variable", {{"name", "counter"}, {"value", "2"}}).error();
    EXPECT_EQ(dup["message"], "UNIQUE constraint failed: global_variables.name");

    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    // Passing the variable's own name again does not clash with the unique constraint. The row
    // keeps its created_at and only updated_at moves on.
    EXPECT_EQ(call("update_global_variable", {{"id", id}, {"name", "counter"}, {"value", "5"}}).value(), nullptr);
    auto rows = pool()->query("SELECT * FROM global_variables WHERE id = ?", {id});
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(*(*rows)[0].text("value"), "5");
    EXPECT_EQ(*(*rows)[0].int64("created_at"), made["created_at"].get<std::int64_t>());
    EXPECT_GT(*(*rows)[0].int64("updated_at"), made["updated_at"].get<std::int64_t>());

    // Renaming onto a taken name fails and changes nothing.
    auto clash = call("update_global_variable", {{"id", id}, {"name", "a"}, {"value", "9"}}).error();
    EXPECT_EQ(clash["message"], "UNIQUE constraint failed: global_variables.name");
    EXPECT_EQ(*(*pool()->query_one("SELECT value FROM global_variables WHERE id = ?", {id}))->text("value"), "5");

    // Updating an unknown id and deleting the same id twice both answer null, so a caller cannot
    // tell from the answer whether a row was touched. The final count of 3 shows that the update
    // did not insert a row either.
    EXPECT_EQ(call("update_global_variable", {{"id", "nope"}, {"name", "z"}, {"value", "z"}}).value(), nullptr);
    EXPECT_EQ(call("delete_global_variable", {{"id", id}}).value(), nullptr);
    EXPECT_EQ(call("delete_global_variable", {{"id", id}}).value(), nullptr);
    EXPECT_EQ(call("get_all_global_variables").value().size(), 3u);
    EXPECT_EQ(
        call("update_global_variable", {{"name", "x"}}).error(),
        "invalid args `id` for command `update_global_variable`: command update_global_variable missing required key id");
}

// Writing by name updates an existing row, keeping its id and created_at, where
// create_global_variable would fail on the duplicate.
TEST_F(StorageTest, WriteByNameKeepsTheFirstRow) {
    ASSERT_TRUE(variables::upsert_global_variable_by_name(database, "x", "1"));
    auto first = *pool()->query_one("SELECT * FROM global_variables WHERE name = 'x'");
    ASSERT_TRUE(variables::upsert_global_variable_by_name(database, "x", "2"));
    // Names are not trimmed, so " x" becomes a second variable. The space, 0x20, sorts before the
    // letter, which is why "x" is found at index 1 below.
    ASSERT_TRUE(variables::upsert_global_variable_by_name(database, " x", "3"));
    auto all = variables::get_all_global_variables(database);
    ASSERT_EQ(all->size(), 2u);
    const auto& x = (*all)[1];
    EXPECT_EQ(x.name, "x");
    EXPECT_EQ(x.value, "2");
    EXPECT_EQ(x.id, *first->text("id"));
    EXPECT_EQ(x.created_at, *first->int64("created_at"));
}

// Many writers through the commands at once: one pool, the busy timeout, nothing lost.
TEST_F(StorageTest, ConcurrentCommandWritesAllLand) {
    constexpr int kThreads = 8, kEach = 40;
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Two of the writes in each round use a key that no other thread touches, such as
            // "k3.17", while the "shared" variable is fought over by all eight. Failures are
            // counted in an atomic and checked after the join, as the threads run side by side.
            for (int i = 0; i < kEach; ++i) {
                std::string k = "k" + std::to_string(t) + "." + std::to_string(i);
                if (!settings::set_setting(database, k, std::to_string(i))) ++failed;
                if (!variables::upsert_global_variable_by_name(database, "shared", k)) ++failed;
                if (!variables::create_global_variable(database, k, "v")) ++failed;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failed.load(), 0);
    // 8 threads with 40 rounds make 320 new settings, 327 with the seeded ones. The variables come
    // to 321, because every write to "shared" lands in the same row.
    EXPECT_EQ(call("get_all_settings").value().size(), 7u + kThreads * kEach);
    EXPECT_EQ(call("get_all_global_variables").value().size(), 1u + kThreads * kEach);
}

}  // namespace
}  // namespace velto::storage

namespace velto::storage {
namespace {

// The way the page reaches the store: many asynchronous commands at once through the
// dispatcher's pool, each answered once, none lost.
TEST_F(StorageTest, DispatchedWritesAreAllAnswered) {
    constexpr int kCalls = 200;
    std::mutex m;
    std::condition_variable cv;
    int answered = 0, failed = 0;
    {
        // The inner scope ends the dispatcher before the counters are read. The callbacks hold
        // references to the mutex, the condition variable and the counters, so those are declared
        // outside and outlive it.
        dispatch::Dispatcher dispatcher(commands, context);
        for (int i = 0; i < kCalls; ++i) {
            nlohmann::json args = {{"key", "k" + std::to_string(i)}, {"value", std::to_string(i)}};
            ASSERT_TRUE(dispatcher.dispatch("set_setting", args, [&](dispatch::Reply r) {
                std::lock_guard lock(m);
                ++answered;
                if (!r) ++failed;
                cv.notify_all();
            }));
        }
        // The condition is tested under the lock before any waiting, so answers that arrived
        // earlier are not missed. The time limit turns a lost answer into a failure instead of a
        // hang. The lock is declared after the dispatcher and is therefore released before the
        // dispatcher is destroyed.
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return answered == kCalls; }));
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(call("get_all_settings").value().size(), 7u + kCalls);
    EXPECT_EQ(call("get_setting", {{"key", "k199"}}).value(), "199");
}

}  // namespace
}  // namespace velto::storage
