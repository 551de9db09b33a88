/*
 * Checks the identifier grammar and the name table in both directions. One test runs texts through
 * map_key_identifier and compares the keysym or the refusal; the other looks up the plain names
 * directly and turns a few keysyms back into names. The functions keep no state, so the order of
 * the cases does not matter.
 */
#include <gtest/gtest.h>

#include <set>

#include "input/keyboard/key_ids.hpp"

namespace velto::input::keyboard {
namespace {

// An empty key marks an identifier that must be refused.
struct IdCase {
    const char* identifier;
    std::optional<platform::KeySym> key;
};

TEST(KeyIdentifiers, TheGrammarMapsNamesPrefixedNamesAndSingleCharacters) {
    // One character needs a colon before it: "a" is refused, while "key:a" and ":a" both give
    // 0x61. Case counts, so "key:A" gives 0x41 and "key:enter" nothing. In UTF-8 é takes two
    // bytes, so it is looked up as a name and not found.
    const IdCase cases[] = {
        {"Enter", 0xff0d},
        {"key:Enter", 0xff0d},
        {"enter", std::nullopt},
        {"Return", std::nullopt},
        {"key:a", 0x61},
        {":a", 0x61},
        {"key:A", 0x41},
        {"key:1", 0x31},
        {"key:é", std::nullopt},
        {"key::", std::nullopt},
        {":", std::nullopt},
        {"a:b:c", std::nullopt},
        {"", std::nullopt},
        {"Ctrl", std::nullopt},
        {"Esc", std::nullopt},
        {"F13", std::nullopt},
        {"1", std::nullopt},
        {"a", std::nullopt},
        {"key:Shift", 0xffe1},
        {"x:F12", 0xffc9},
        {"key: ", 0x20},
        {"key:\t", 0xff09},
        {"key:\x01", std::nullopt},
        {"key:enter", std::nullopt},
        {"Meta", 0xffeb},
        {"PageUp", 0xff55},
        {"PageDown", 0xff56},
        {"Space", 0x20},
        {"Control", 0xffe3},
        {"Alt", 0xffe9},
        {"CapsLock", 0xffe5},
        {"Backspace", 0xff08},
        {"Delete", 0xffff},
        {"ArrowLeft", 0xff51},
        {"ArrowRight", 0xff53},
        {"F1", 0xffbe},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(map_key_identifier(c.identifier), c.key) << '"' << c.identifier << '"';
    }
}

TEST(KeyIdentifiers, EveryNameOfTheTableIsItsOwnKey) {
    const char* names[] = {"F1",        "F2",        "F3",        "F4",        "F5",      "F6",       "F7",
                           "F8",        "F9",        "F10",       "F11",       "F12",     "Alt",      "Tab",
                           "End",       "Meta",      "Home",      "Shift",     "Space",   "Enter",    "Escape",
                           "Delete",    "PageUp",    "Insert",    "Control",   "ArrowUp", "CapsLock", "PageDown",
                           "Backspace", "ArrowDown", "ArrowLeft", "ArrowRight"};
    std::set<platform::KeySym> keys;
    for (const char* name : names) {
        auto key = map_named_key(name);
        ASSERT_TRUE(key) << name;
        keys.insert(*key);
    }
    // A set drops duplicates, so equal sizes show that no two names share a keysym.
    EXPECT_EQ(keys.size(), std::size(names));
    EXPECT_EQ(key_name(*map_named_key("Control")), "Control_L");
    EXPECT_EQ(key_name(*map_named_key("PageDown")), "Next");
    // 0x63 is not in the table; its name comes from the printable range.
    EXPECT_EQ(key_name(0x63), "c");
}

}  // namespace
}  // namespace velto::input::keyboard
