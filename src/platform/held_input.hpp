#pragma once
// Who holds which key and button. Several runs may drive the keyboard and the pointer at the
// same time; each lets go only of what it pressed itself, and a key two runs hold stays
// down until both have let go of it.
//
// A press counts for the holder of the thread that makes it: the run whose scope
// (InputHolderScope) is open on that thread, or the program itself outside any run. A run
// on its own thread opens one scope; a nested run on the same thread shares its caller's.
//
// The ledger also tells listeners what is held by anyone after every change: the hot keys
// fire whatever modifiers runs hold, and the program keeps a record of it for the next
// start should it be killed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/input.hpp"

namespace velto::platform {

// Everything held by anyone, keys and buttons each in the order first pressed.
struct HeldInput {
    std::vector<KeySym> keys;
    std::vector<MouseButton> buttons;
    bool empty() const { return keys.empty() && buttons.empty(); }
    bool operator==(const HeldInput&) const = default;
};

// The HotKeyModifier bits (hotkeys.hpp) the held keys give: Shift, Control, Alt (or Meta),
// Super (or Hyper).
std::uint8_t modifiers_of(const std::vector<KeySym>& keys);

using InputHolder = std::uint64_t;  // 0: the program, outside any run

// The holder of this thread's presses now.
InputHolder current_input_holder();

// Opens a new holder on this thread, unless one is open already (then it shares that one).
class InputHolderScope {
public:
    InputHolderScope();
    ~InputHolderScope();
    InputHolderScope(const InputHolderScope&) = delete;
    InputHolderScope& operator=(const InputHolderScope&) = delete;
    // Whether this scope opened the holder (and so its end is the run's end).
    bool outermost() const { return outermost_; }

private:
    bool outermost_ = false;
};

class InputLedger {
public:
    using Listener = std::function<void(const HeldInput&)>;

    // Called, in the order added, after every change with what is held now. A listener must
    // return quickly and press nothing.
    void add_listener(Listener listener);
    HeldInput held() const;

private:
    friend class AccountedKeyboard;
    friend class AccountedPointer;

    struct Holds {
        std::map<KeySym, std::vector<InputHolder>> keys;  // key → its holders, once each
        std::map<MouseButton, std::vector<InputHolder>> buttons;
        std::vector<KeySym> key_order;
        std::vector<MouseButton> button_order;
    };
    void changed();  // mutex_ held
    // A press or release of `item` by the calling thread's holder, counted in `map` and
    // `order`; `send` reaches the device. Each takes the mutex.
    template <class Item, class Send>
    InputResult press(std::map<Item, std::vector<InputHolder>>& map, std::vector<Item>& order, const Item& item,
                      Send&& send);
    template <class Item, class Send>
    InputResult release(std::map<Item, std::vector<InputHolder>>& map, std::vector<Item>& order, const Item& item,
                        Send&& send);
    template <class Item, class All, class One>
    void release_held(std::map<Item, std::vector<InputHolder>>& map, std::vector<Item>& order, All&& release_all,
                      One&& release_one);

    mutable std::recursive_mutex mutex_;  // also makes each press and release one step
    Holds holds_;
    std::vector<Listener> listeners_;
};

// Wrap a keyboard and a pointer so that their presses are counted per holder in `ledger`.
// release() lets a key up only when no other holder still holds it; release_held() lets go
// of what the calling thread's holder holds and nobody else does. Presses always reach the
// inner device, so a key another run holds still gives its character.
std::unique_ptr<Keyboard> account_keyboard(std::unique_ptr<Keyboard> inner, std::shared_ptr<InputLedger> ledger);
std::unique_ptr<Pointer> account_pointer(std::unique_ptr<Pointer> inner, std::shared_ptr<InputLedger> ledger);

}  // namespace velto::platform
