/*
 * Walks a recording's events once, in order, and writes macro rows for its button and key presses;
 * pointer moves serve only to look up positions. Conversion first indexes the markers (F1 presses,
 * which carry text runs) and the moves, then run calls step for each event and finally takes text
 * still left from text_cursor_ on. A step may take a text that lies further on in the list, so
 * processed_markers_, consumed_ and text_cursor_ record what is already used. Each row gets the
 * next position, and last_action_time_ is the point from which the pause before it is measured.
 */
#include "recorder/converter.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "storage/util.hpp"

namespace velto::recorder {

namespace {

using macros::models::MacroAction;
using nlohmann::json;

// Milliseconds, and a strict limit: a pause of 100 adds no delay row, one of 101 adds a delay of
// 101.
constexpr std::uint64_t kDelayAbove = 100;
constexpr std::uint64_t kTextGap = 499;  // the longest pause inside one run of single keys

// A typed run arrives as an F1 press with the characters in its text field, so F1 is kept out of
// both key classes below. The text is not tested here; code that needs it must check that it is
// present.
bool is_marker(const CapturedEvent& e) { return e.event.kind == InputKind::KeyPress && e.event.key.code == KeyCode::F1; }
bool is_single_key_text(const CapturedEvent& e) {
    return e.event.kind == InputKind::KeyPress && !is_marker(e) && is_text_key(e.event.key);
}
bool is_other_key(const CapturedEvent& e) {
    return e.event.kind == InputKind::KeyPress && !is_marker(e) && !is_text_key(e.event.key);
}

// Stops at 0 instead of wrapping. A run is stamped with its first character's time, so an event
// later in the list can be older than the last action: gap(900, 1000) is 0.
std::uint64_t gap(std::uint64_t t, std::uint64_t since) { return t > since ? t - since : 0; }

// Truncates toward zero and clamps before the cast, because casting a double that does not fit the
// integer type is undefined. NaN gives 0, -3.7 gives -3 and 1e12 gives 2147483647.
std::int64_t pixel(double v) {
    if (std::isnan(v)) return 0;
    const double t = std::trunc(v);
    if (t <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (t >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(t);
}

MacroAction base_action(const std::string& type, const json& parameters, std::int64_t position) {
    MacroAction a;
    a.id = storage::new_uuid_v4();
    a.action_type = type;
    // Stored as JSON text at this moment, so the parameters must be complete before the row is
    // pushed.
    a.parameters = parameters.dump();
    a.repeat_count = 1;
    a.position = position;
    a.is_enabled = true;
    a.created_at = storage::now_ms();
    a.updated_at = storage::now_ms();
    return a;
}

// A text that was found but is not yet a row; take turns it into one. index_after is where the
// text cursor goes then, and marker_index has a meaning only when from_marker is set.
struct PendingText {
    std::string text;
    std::uint64_t timestamp = 0;
    std::size_t index_after = 0;
    bool from_marker = false;
    std::size_t marker_index = 0;
};

// Good for one run: the rows are moved out at its end. It refers to the caller's events without
// copying them, so they must outlive it.
class Conversion {
public:
    Conversion(const std::vector<CapturedEvent>& events, bool with_movements) : ev_(events), movements_(with_movements) {
        // A long recording holds tens of thousands of moves: index them and the markers once,
        // so that each click and each key looks them up without walking the whole list.
        next_marker_.assign(ev_.size() + 1, ev_.size());
        // Filled from the back, each entry inheriting from the one after it. Three events with a
        // marker at 1 give {1, 1, 3, 3}; the extra last entry means "none" and lets next_marker_[k
        // + 1] be read even for the last event.
        for (std::size_t k = ev_.size(); k-- > 0;) next_marker_[k] = is_marker(ev_[k]) ? k : next_marker_[k + 1];
        for (const CapturedEvent& e : ev_) {
            if (e.event.kind == InputKind::PointerMove)
                moves_.push_back({e.timestamp_ms, pixel(e.event.x), pixel(e.event.y)});
        }
        // Timestamps only grow during a recording; keep the lookup right whatever the list.
        std::ranges::stable_sort(moves_, {}, &Move::at);
    }

    std::vector<MacroAction> run() {
        for (std::size_t i = 0; i < ev_.size(); ++i) step(i);
        if (text_cursor_ < ev_.size()) {
            // The size counts bytes. A rest of one byte is dropped here.
            if (auto p = pending_text(text_cursor_); p && p->text.size() >= 2) {
                p->index_after = ev_.size();
                take(*p);
            }
        }
        return std::move(actions_);
    }

private:
    void push(const std::string& type, const json& parameters) {
        actions_.push_back(base_action(type, parameters, order_++));
    }

    void delay_if_needed(std::uint64_t g) {
        if (g > kDelayAbove) push("delay", {{"duration", g}});
    }

    void text_action(const std::string& text, std::uint64_t t) {
        // The pause runs up to the first character, and that same time becomes the new reference,
        // so time spent typing counts toward the next pause: a text at 1000 and a key at 3000 give
        // a delay of 2000.
        delay_if_needed(gap(t, last_action_time_));
        push("text_category", {{"text", text}});
        last_action_time_ = t;
    }

    void key_action(std::size_t i) {
        const CapturedEvent& e = ev_[i];
        delay_if_needed(gap(e.timestamp_ms, last_action_time_));
        json p = {{"pressType", "complete"}, {"delayType", "fixed"}, {"fixedDelay", 100}};
        if (!e.modifiers.empty()) {
            json combination = json::array();
            for (Key m : e.modifiers) {
                // A modifier without a name is left out of the list, yet the row stays a
                // combination. The main key comes last.
                if (auto name = modifier_to_string(m)) combination.push_back(*name);
            }
            combination.push_back(key_to_code_key_format(e.event.key));
            p["inputType"] = "combination";
            p["capturedCombination"] = std::move(combination);
        } else {
            p["inputType"] = "key";
            p["capturedKey"] = key_to_code_key_format(e.event.key);
        }
        push("key_category", p);
        last_action_time_ = e.timestamp_ms;
    }

    // The last pointer position at or before `t`, else the first after it.
    std::optional<std::pair<std::int64_t, std::int64_t>> position_at(std::uint64_t t) const {
        if (moves_.empty()) return std::nullopt;
        // upper_bound finds the first move later than t, so the one before it is the last at or
        // before t. With moves at 10, 20 and 30, t = 20 finds 30 and steps back to 20; t = 5 finds
        // the first move, which has nothing before it and is used itself.
        auto it = std::ranges::upper_bound(moves_, t, {}, &Move::at);
        const Move& m = it == moves_.begin() ? *it : *std::prev(it);
        return std::pair{m.x, m.y};
    }

    // Without any recorded move the click lands at (0, 0). A g of 0 adds no delay row; step passes
    // it after taking a text, when it has already called delay_if_needed.
    void click(Button b, std::size_t i, std::uint64_t t, std::uint64_t g) {
        const auto at = position_at(t).value_or(std::pair<std::int64_t, std::int64_t>{0, 0});
        bool moved = false;
        // The movement stands in for the delay, since its duration covers the time since the last
        // action. Last action at 1000 with the pointer at (10, 10), click at 1800 at (50, 60): a
        // move_mouse of 800, then the click. If the pointer is at the same place, a delay of 800
        // is written instead. Before the first action there is no starting time, so no movement.
        if (movements_ && i > 0 && last_action_time_ > 0 && t >= last_action_time_) {
            if (auto from = position_at(last_action_time_); from && *from != at) {
                push("move_mouse", {{"movementType", "absolute"},
                                    {"x", at.first},
                                    {"y", at.second},
                                    {"behavior", "human"},
                                    {"duration", t - last_action_time_}});
                moved = true;
            }
        }
        if (!moved && g > 0) delay_if_needed(g);
        const char* name = b.kind == Button::Kind::Right ? "right" : b.kind == Button::Kind::Middle ? "middle" : "left";
        push(std::string(name) + "_click", {{"button", name},
                                            {"clickType", "simple"},
                                            {"clickPhase", "complete"},
                                            {"delayType", "fixed"},
                                            {"fixedDelay", 100},
                                            {"x", at.first},
                                            {"y", at.second}});
        last_action_time_ = t;
    }

    // The first index of the single-key text presses that directly precede `marker`.
    std::size_t run_start_before(std::size_t marker) const {
        std::size_t s = marker;
        while (s > 0 && is_single_key_text(ev_[s - 1])) --s;
        return s;
    }

    // Marks the single keys leading up to the marker, and the marker itself, so that pending_text
    // does not join them into a second text. With keys at 3 and 4 and the marker at 5, indices 3
    // to 5 are marked.
    void consume_up_to_marker(std::size_t marker) {
        for (std::size_t k = run_start_before(marker); k <= marker; ++k) consumed_.insert(k);
    }

    // The one place where a text found ahead is written. The marker is noted as processed so that
    // step passes over it when the walk gets there.
    void take(const PendingText& p) {
        text_action(p.text, p.timestamp);
        text_cursor_ = p.index_after;
        if (p.from_marker) {
            processed_markers_.insert(p.marker_index);
            consume_up_to_marker(p.marker_index);
        }
    }

    // Whether, looking past presses of non-text keys (text-run markers among them), the next
    // event is a single-key text press at most 499 ms after the one at `i`.
    bool next_single_key_follows(std::size_t i) const {
        for (std::size_t k = i + 1; k < ev_.size(); ++k) {
            // Only key presses are looked past; a release, a move or a button press in between
            // ends the search with false.
            if (ev_[k].event.kind == InputKind::KeyPress && !is_text_key(ev_[k].event.key)) continue;
            return is_single_key_text(ev_[k]) && gap(ev_[k].timestamp_ms, ev_[i].timestamp_ms) <= kTextGap;
        }
        return false;
    }

    // Finds the next text from index a on without changing anything; the caller decides whether to
    // take it. The next unprocessed marker wins however far ahead it lies, so callers must compare
    // its timestamp with their own event's. Only when no such marker is left are single keys
    // gathered.
    std::optional<PendingText> pending_text(std::size_t a) const {
        for (std::size_t k = next_marker_[a]; k < ev_.size(); k = next_marker_[k + 1]) {
            if (processed_markers_.contains(k)) continue;
            const auto& text = ev_[k].text;
            // A marker with less than two bytes of text ends the search, and markers behind it are
            // not considered.
            if (!text || text->size() < 2) return std::nullopt;
            return PendingText{*text, ev_[k].timestamp_ms, k + 1, true, k};
        }
        std::string text;
        std::uint64_t first_ts = 0, previous_ts = 0;
        std::optional<std::size_t> first;
        std::size_t k = a;
        // Joins single keys from a on until another kind of event or too long a pause. Keys at 0,
        // 400 and 900 give a run of the first two, because the last gap is 500. Consumed keys are
        // passed over and do not count for the pause.
        for (; k < ev_.size() && is_single_key_text(ev_[k]); ++k) {
            if (consumed_.contains(k)) continue;
            if (first && gap(ev_[k].timestamp_ms, previous_ts) > kTextGap) break;
            if (!first) {
                first = k;
                first_ts = ev_[k].timestamp_ms;
            }
            previous_ts = ev_[k].timestamp_ms;
            text += key_to_string(ev_[k].event.key);
        }
        if (text.empty()) return std::nullopt;
        if (text.size() >= 2) return PendingText{text, first_ts, k, false, 0};
        if (!next_single_key_follows(*first)) return std::nullopt;
        return PendingText{text, first_ts, k, false, 0};
    }

    // A text typed again is kept like the first: every typed text becomes an action.
    static bool unusable(const std::optional<PendingText>& p) { return !p || p->text.size() == 1; }

    void step(std::size_t i) {
        const CapturedEvent& e = ev_[i];
        const std::uint64_t t = e.timestamp_ms;
        if (e.event.kind == InputKind::ButtonPress) {
            const std::uint64_t g = gap(t, last_action_time_);
            auto p = pending_text(i);
            if (unusable(p)) {
                click(e.event.button, i, t, g);
            } else if (p->timestamp > t) {
                // The text starts after the press, so the click goes first: a press at 500 and a
                // text at 2000 give the click, a delay of 1500 and the text.
                click(e.event.button, i, t, g);
                take(*p);
            } else {
                // The text started no later than the press, so it goes first and the pause is then
                // counted from its start. take has moved last_action_time_, which is why the gap
                // is worked out anew and g is not used.
                take(*p);
                delay_if_needed(gap(t, last_action_time_));
                click(e.event.button, i, t, 0);
            }
            return;
        }
        // Releases, moves and wheel events make no rows.
        if (e.event.kind != InputKind::KeyPress) return;
        if (is_marker(e)) {
            // A marker taken ahead by an earlier step is passed over. A one-byte text, which
            // pending_text turns down, becomes a text row here.
            if (processed_markers_.contains(i) || !e.text) return;
            consume_up_to_marker(i);
            text_action(*e.text, t);
            processed_markers_.insert(i);
            text_cursor_ = i + 1;
            return;
        }
        if (is_single_key_text(e)) {
            std::size_t k = i + 1;
            while (k < ev_.size() && is_single_key_text(ev_[k])) ++k;
            // Single keys that lead straight up to a marker are written one by one as key rows;
            // the marker's text follows as a row of its own.
            if (k < ev_.size() && is_marker(ev_[k])) {
                key_action(i);
                return;
            }
            if (next_single_key_follows_strictly(i)) return;
            // A text taken earlier has moved the cursor past this press, so the press is written
            // alone, with no new search for text.
            if (i < text_cursor_) {
                key_action(i);
                return;
            }
            auto p = pending_text(i);
            if (unusable(p)) {
                key_action(i);
            } else if (p->timestamp > t) {
                key_action(i);
                take(*p);
            } else {
                take(*p);
            }
            return;
        }
        if (i < text_cursor_) {
            key_action(i);
            return;
        }
        auto p = pending_text(i);
        // As for a button press, the older of the two goes first: a text that starts later follows
        // the key, any other precedes it.
        if (unusable(p)) {
            key_action(i);
        } else if (p->timestamp > t) {
            key_action(i);
            take(*p);
        } else {
            take(*p);
            key_action(i);
        }
    }

    // Rule 2 of a single-key text press: the next one (past non-text keys, stopping at any
    // other event or a marker) comes less than 500 ms later.
    bool next_single_key_follows_strictly(std::size_t i) const {
        for (std::size_t k = i + 1; k < ev_.size(); ++k) {
            if (is_other_key(ev_[k])) continue;
            return is_single_key_text(ev_[k]) && gap(ev_[k].timestamp_ms, ev_[i].timestamp_ms) < 500;
        }
        return false;
    }

    struct Move {
        std::uint64_t at;
        std::int64_t x, y;
    };

    const std::vector<CapturedEvent>& ev_;
    bool movements_;
    std::vector<std::size_t> next_marker_;  // the first marker at or after each index
    // Must stay sorted by time, as position_at searches it by halves.
    std::vector<Move> moves_;
    std::vector<MacroAction> actions_;
    // Markers whose text is already a row.
    std::set<std::size_t> processed_markers_;
    // Indices that pending_text must not gather as single keys.
    std::set<std::size_t> consumed_;
    std::int64_t order_ = 0;
    // Timestamp of the last text, key or click written; 0 at first, so the wait before the first
    // action becomes a delay too. Delay and movement rows leave it alone.
    std::uint64_t last_action_time_ = 0;
    // First index not yet covered by a taken text.
    std::size_t text_cursor_ = 0;
};

}  // namespace

// The by-value parameter keeps the events alive while Conversion refers to them.
std::vector<macros::models::MacroAction> convert_events_to_actions(std::vector<CapturedEvent> events, bool with_movements) {
    return Conversion(events, with_movements).run();
}

}  // namespace velto::recorder
