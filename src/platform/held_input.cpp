/*
 * Counts which holder has pressed which key or button, so that several threads can share one
 * keyboard and one pointer. A press goes through a wrapper into InputLedger, which sends it to the
 * inner device and then records the calling thread's holder; a release of a counted item is sent
 * only once its last holder gives it up. For keys and for buttons the ledger keeps a map from item
 * to holders and a list in press order, and both must name the same items. Sending, counting and
 * telling the listeners happen under one recursive mutex.
 */
#include "platform/held_input.hpp"

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>

#include "platform/hotkeys.hpp"

namespace velto::platform {

namespace {

thread_local InputHolder this_thread_holder = 0;
// Starts at 1 because 0 stands for the program outside any run.
std::atomic<InputHolder> next_holder{1};

template <class Item>
bool holds(const std::map<Item, std::vector<InputHolder>>& map, const Item& item, InputHolder holder) {
    auto it = map.find(item);
    return it != map.end() && std::ranges::find(it->second, holder) != it->second.end();
}

// Counts `holder` in.
template <class Item>
void take(std::map<Item, std::vector<InputHolder>>& map, std::vector<Item>& order, const Item& item, InputHolder holder) {
    // A new entry starts with no holders, so an empty list marks the first press; the item enters
    // order once, however many holders follow.
    auto& holders = map[item];
    if (holders.empty()) order.push_back(item);
    if (std::ranges::find(holders, holder) == holders.end()) holders.push_back(holder);
}

// Counts `holder` out; answers whether nobody holds the item now.
template <class Item>
bool give_up(std::map<Item, std::vector<InputHolder>>& map, std::vector<Item>& order, const Item& item, InputHolder holder) {
    auto it = map.find(item);
    if (it == map.end()) return true;
    std::erase(it->second, holder);
    if (!it->second.empty()) return false;
    map.erase(it);
    std::erase(order, item);
    return true;
}

// What `holder` holds that nobody else does, in the order pressed.
template <class Item>
std::vector<Item> only_held_by(const std::map<Item, std::vector<InputHolder>>& map, const std::vector<Item>& order,
                               InputHolder holder) {
    std::vector<Item> out;
    for (const Item& item : order) {
        const auto& holders = map.at(item);
        if (holders.size() == 1 && holders.front() == holder) out.push_back(item);
    }
    return out;
}

// Counts `holder` out of everything it holds. What nobody holds then is let go of: all of
// the device's holds at once when nobody else held anything, else item by item. Answers
// whether anything changed.
template <class Item, class All, class One>
bool let_go_of_holder(std::map<Item, std::vector<InputHolder>>& map, std::vector<Item>& order, InputHolder holder,
                      All&& release_all, One&& release_one) {
    // Must come before the holder is erased below, as the answer is read from the lists that still
    // name it.
    const std::vector<Item> mine = only_held_by(map, order, holder);
    bool counted = false;
    for (auto& [item, holders] : map)
        if (std::ranges::find(holders, holder) != holders.end()) counted = true;
    if (!counted) return false;
    // Suppose order is A, B, C. If the holder alone has all three, 3 == 3 and one release_all()
    // does; if B is shared, mine is A, C, and only those two are released one by one.
    const bool alone = mine.size() == order.size();
    for (auto& [item, holders] : map) std::erase(holders, holder);
    for (const Item& item : mine) {
        // The lists of these items are empty by now; dropping them from both map and order keeps
        // the two in step.
        map.erase(item);
        std::erase(order, item);
    }
    if (alone) release_all();
    else
        for (const Item& item : mine) release_one(item);
    return true;
}

}  // namespace

// Left and right keys set the same bit, and keys that are no modifier add nothing: XK_Shift_L with
// XK_Control_R gives 1 | 2 = 3.
std::uint8_t modifiers_of(const std::vector<KeySym>& keys) {
    std::uint8_t mods = 0;
    for (KeySym k : keys) {
        switch (k) {
            case XK_Shift_L:
            case XK_Shift_R: mods |= kModShift; break;
            case XK_Control_L:
            case XK_Control_R: mods |= kModControl; break;
            case XK_Alt_L:
            case XK_Alt_R:
            case XK_Meta_L:
            case XK_Meta_R: mods |= kModAlt; break;
            case XK_Super_L:
            case XK_Super_R:
            case XK_Hyper_L:
            case XK_Hyper_R: mods |= kModSuper; break;
            default: break;
        }
    }
    return mods;
}

InputHolder current_input_holder() { return this_thread_holder; }

InputHolderScope::InputHolderScope() {
    // A nested scope leaves outermost_ false, so its destructor does not end the holder that the
    // caller still uses.
    if (this_thread_holder != 0) return;
    this_thread_holder = next_holder.fetch_add(1);
    outermost_ = true;
}

InputHolderScope::~InputHolderScope() {
    if (outermost_) this_thread_holder = 0;
}

void InputLedger::add_listener(Listener listener) {
    std::lock_guard lock(mutex_);
    listeners_.push_back(std::move(listener));
}

HeldInput InputLedger::held() const {
    std::lock_guard lock(mutex_);
    return HeldInput{holds_.key_order, holds_.button_order};
}

// Listeners run inside the caller's lock, one after another. The mutex is recursive, so a listener
// may call held() on the same thread, but a slow one holds up other threads' presses and releases.
void InputLedger::changed() {
    const HeldInput now{holds_.key_order, holds_.button_order};
    for (const Listener& listener : listeners_) listener(now);
}

template <class Item, class Send>
InputResult InputLedger::press(std::map<Item, std::vector<InputHolder>>& map, std::vector<Item>& order, const Item& item,
                               Send&& send) {
    std::lock_guard lock(mutex_);
    // The device comes first: a press that fails is not counted and no listener hears of it.
    auto pressed = send();
    if (!pressed) return pressed;
    // A repeated press by the same holder is sent again but counted once, so one release is enough
    // to undo it.
    if (!holds(map, item, current_input_holder())) {
        take(map, order, item, current_input_holder());
        changed();
    }
    return pressed;
}

template <class Item, class Send>
InputResult InputLedger::release(std::map<Item, std::vector<InputHolder>>& map, std::vector<Item>& order, const Item& item,
                                 Send&& send) {
    std::lock_guard lock(mutex_);
    // What nobody counted (pressed before this program knew) is let up as asked.
    if (!map.contains(item)) return send();
    // If holders 1 and 2 both have the key, the release by 1 leaves 2 in the list and sends
    // nothing; the later release by 2 empties it and reaches the device.
    if (!give_up(map, order, item, current_input_holder())) {
        changed();
        return {};  // another holder still holds it
    }
    auto released = send();
    if (!released) {
        // Still down as far as anyone knows: the holder's let-go at its end tries again.
        map[item].push_back(current_input_holder());
        // give_up() took the item out of order, so it comes back at the end instead of at its old
        // place.
        if (std::ranges::find(order, item) == order.end()) order.push_back(item);
    }
    changed();
    return released;
}

template <class Item, class All, class One>
void InputLedger::release_held(std::map<Item, std::vector<InputHolder>>& map, std::vector<Item>& order, All&& release_all,
                               One&& release_one) {
    std::lock_guard lock(mutex_);
    if (let_go_of_holder(map, order, current_input_holder(), release_all, release_one)) changed();
}

// Puts the ledger between a caller and the inner keyboard. press(), release() and release_held()
// only pick the key half of holds_ and supply the calls that reach inner_; the ledger decides
// whether and when to run them.
class AccountedKeyboard final : public Keyboard {
public:
    AccountedKeyboard(std::unique_ptr<Keyboard> inner, std::shared_ptr<InputLedger> ledger)
        : inner_(std::move(inner)), ledger_(std::move(ledger)) {}

    InputResult press(KeySym key) override {
        auto& h = ledger_->holds_;
        return ledger_->press(h.keys, h.key_order, key, [&] { return inner_->press(key); });
    }

    InputResult release(KeySym key) override {
        auto& h = ledger_->holds_;
        return ledger_->release(h.keys, h.key_order, key, [&] { return inner_->release(key); });
    }

    void release_held() override {
        auto& h = ledger_->holds_;
        ledger_->release_held(
            h.keys, h.key_order, [&] { inner_->release_held(); }, [&](KeySym k) { (void)inner_->release(k); });
    }

    std::expected<std::vector<KeySym>, std::string> release_if_down(std::span<const KeySym> keys) override {
        // Leaves the counts alone but takes the mutex, so it cannot land between another thread's
        // press and the counting of it.
        std::lock_guard lock(ledger_->mutex_);
        return inner_->release_if_down(keys);
    }

private:
    std::unique_ptr<Keyboard> inner_;
    std::shared_ptr<InputLedger> ledger_;
};

// Does for buttons what AccountedKeyboard does for keys, with the button half of holds_.
class AccountedPointer final : public Pointer {
public:
    AccountedPointer(std::unique_ptr<Pointer> inner, std::shared_ptr<InputLedger> ledger)
        : inner_(std::move(inner)), ledger_(std::move(ledger)) {}

    InputResult press(MouseButton button) override {
        auto& h = ledger_->holds_;
        return ledger_->press(h.buttons, h.button_order, button, [&] { return inner_->press(button); });
    }

    InputResult release(MouseButton button) override {
        auto& h = ledger_->holds_;
        return ledger_->release(h.buttons, h.button_order, button, [&] { return inner_->release(button); });
    }

    InputResult click(MouseButton button) override {
        // A click counts for no holder and reaches no listener; the lock makes the check and the
        // click one step.
        std::lock_guard lock(ledger_->mutex_);
        // A button another run holds is only pressed again and stays down for it.
        if (ledger_->holds_.buttons.contains(button)) return inner_->press(button);
        return inner_->click(button);
    }

    // Movement holds nothing down, so it goes straight through without the ledger or its mutex.
    InputResult move_to(int x, int y) override { return inner_->move_to(x, y); }
    InputResult move_by(int dx, int dy) override { return inner_->move_by(dx, dy); }
    std::expected<PointerPosition, std::string> position() override { return inner_->position(); }

    void release_held() override {
        auto& h = ledger_->holds_;
        ledger_->release_held(
            h.buttons, h.button_order, [&] { inner_->release_held(); }, [&](MouseButton b) { (void)inner_->release(b); });
    }

    std::expected<std::vector<MouseButton>, std::string> release_if_down(std::span<const MouseButton> buttons) override {
        std::lock_guard lock(ledger_->mutex_);
        return inner_->release_if_down(buttons);
    }

private:
    std::unique_ptr<Pointer> inner_;
    std::shared_ptr<InputLedger> ledger_;
};

std::unique_ptr<Keyboard> account_keyboard(std::unique_ptr<Keyboard> inner, std::shared_ptr<InputLedger> ledger) {
    // No device gives no wrapper, because the wrapper's methods call inner_ without checking it.
    if (!inner) return nullptr;
    return std::make_unique<AccountedKeyboard>(std::move(inner), std::move(ledger));
}

std::unique_ptr<Pointer> account_pointer(std::unique_ptr<Pointer> inner, std::shared_ptr<InputLedger> ledger) {
    if (!inner) return nullptr;
    return std::make_unique<AccountedPointer>(std::move(inner), std::move(ledger));
}

}  // namespace velto::platform
