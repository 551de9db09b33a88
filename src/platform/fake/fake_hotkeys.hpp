#pragma once
// Hot keys for unit tests: registrations are kept in memory, presses and releases are sent
// by the test, held keys are whatever the test says, and any call can be made to fail.

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/hotkeys.hpp"

namespace velto::platform::fake {

class FakeHotKeys final : public HotKeys {
public:
    std::expected<void, std::string> start(HotKeyHandler handler) override;
    std::expected<void, std::string> register_hot_key(const HotKey& key) override;
    std::expected<void, std::string> unregister_hot_key(const HotKey& key) override;
    std::expected<void, std::string> unregister_all() override;
    bool any_held(std::span<const KeySym> keys) override;
    void set_held_modifiers(std::uint8_t modifiers) override;
    // The modifiers last set with set_held_modifiers.
    std::uint8_t held_modifiers() const;

    // The handler given to start(), called as the listener would (false: none was given).
    bool press(const HotKey& key);
    bool release(const HotKey& key);

    // Texts (as render_hot_key writes them) whose registration is refused with this error.
    void refuse(std::string rendered, std::string error);
    void fail_start(std::string error);
    void fail_unregister(std::string error);
    void hold(KeySym key);
    void let_go(KeySym key);

    // Rendered texts registered now.
    std::set<std::string> registered() const;
    // "register shift+KeyK", "unregister F1", "unregister all", in call order.
    std::vector<std::string> calls() const;
    void clear_calls();

private:
    mutable std::mutex mutex_;
    HotKeyHandler handler_;
    std::set<std::string> registered_;
    std::vector<std::pair<std::string, std::string>> refused_;
    std::string start_error_;
    std::string unregister_error_;
    std::set<KeySym> held_;
    std::uint8_t held_modifiers_ = 0;
    std::vector<std::string> calls_;
};

}  // namespace velto::platform::fake
