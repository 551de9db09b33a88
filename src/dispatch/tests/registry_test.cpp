#include <gtest/gtest.h>

#include <set>

#include "dispatch/command_table.hpp"
#include "dispatch/placeholders.hpp"
#include "dispatch/registry.hpp"

namespace velto::dispatch {
namespace {

TEST(RegistryTest, AddRefusesNamesOutsideTheProgram) {
    Registry r;
    auto body = [](const nlohmann::json&, CommandContext&) -> Reply { return nullptr; };
    EXPECT_THROW(r.add("not_a_command", Kind::Sync, body), std::logic_error);
    EXPECT_THROW(r.add("Read_logs", Kind::Sync, body), std::logic_error);
    r.add("read_logs", Kind::Sync, body);
    ASSERT_NE(r.find("read_logs"), nullptr);
    EXPECT_EQ(r.find("read_logs")->lane, Lane::Worker);
    // Replacing keeps one entry with the new kind and lane.
    r.add("read_logs", Kind::Async, body, Lane::Ui);
    EXPECT_EQ(r.size(), 1u);
    EXPECT_EQ(r.find("read_logs")->kind, Kind::Async);
    EXPECT_EQ(r.names(), std::vector<std::string>{"read_logs"});
}

TEST(RegistryTest, NamesAreExactlyMatched) {
    Registry r;
    register_placeholder_commands(r);
    for (const char* wrong : {"Read_logs", "read_logs ", "readLogs", " read_logs", "read_log", ""})
        EXPECT_EQ(r.find(wrong), nullptr) << '"' << wrong << '"';
    EXPECT_NE(r.find("read_logs"), nullptr);
    EXPECT_NE(r.find("migrate_settings_from_localstorage"), nullptr);
}

TEST(RegistryTest, CommandNamesAreUniqueAndWithinLength) {
    const auto& names = command_names();
    ASSERT_EQ(names.size(), 127u);
    std::set<std::string_view> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), 127u);
    std::size_t shortest = 100, longest = 0;
    for (auto n : names) {
        shortest = std::min(shortest, n.size());
        longest = std::max(longest, n.size());
        EXPECT_EQ(n.find_first_not_of("abcdefghijklmnopqrstuvwxyz_0123456789"), std::string_view::npos) << n;
    }
    EXPECT_EQ(shortest, 9u);
    EXPECT_EQ(longest, 34u);
    EXPECT_EQ(names.front(), "log_sequence_separator");
}

}  // namespace
}  // namespace velto::dispatch
