/*
 * Parses JSON text into a value while recording the byte offsets of known records and fields. The
 * iterators keep a shared count of the characters taken; the Watcher receives the parser's events,
 * reads that count and passes the event on to its base, which builds the value. A stack of frames
 * tells whether the current container is a record, a list of records or neither. Places::of later
 * turns a kind, index and spot into an offset, which line_and_column words for a message.
 */
#include "core/json_places.hpp"

#include <algorithm>
#include <bitset>
#include <iterator>
#include <optional>

namespace velto::core::json_places {

using nlohmann::json;

std::string line_and_column(std::string_view text, std::size_t offset, std::string_view between) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t last_break = before.rfind('\n');
    const std::size_t column = last_break == std::string_view::npos ? offset : offset - last_break - 1;
    return "line " + std::to_string(line) + std::string(between) + "column " +
           std::to_string(std::max<std::size_t>(column, 1));
}

// Needs records_ to hold the top record already, since that is read before any check; the
// Watcher's constructor puts it there.
std::size_t Places::of(std::size_t kind, std::size_t index, Spot spot, std::size_t field) const {
    const Record& top = records_.front().front();
    if (kind >= records_.size() || index >= records_[kind].size()) return top.end;
    const Record& r = records_[kind][index];
    switch (spot) {
        case Spot::Record: return r.start;
        // 0 can stand for a field not seen, because a field's value comes after its record's
        // opening bracket and so has an offset of at least 2.
        case Spot::Field: return field < kMaxFields && r.fields[field] != 0 ? r.fields[field] : r.start;
        case Spot::End: return r.end;
    }
    return r.start;
}

namespace {

// Feeds the reader one character at a time and counts how many it has taken.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* at, const char* base, std::size_t* taken) : at_(at), base_(base), taken_(taken) {}
    reference operator*() const { return *at_; }
    // Copies share the counter, so it follows whichever copy the parser advances. A character
    // counts as taken once the iterator has moved past it.
    CountingIterator& operator++() {
        ++at_;
        *taken_ = static_cast<std::size_t>(at_ - base_);
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
    bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

private:
    const char* at_;
    const char* base_;
    std::size_t* taken_;
};

}  // namespace

class Watcher : public nlohmann::detail::json_sax_dom_parser<json> {
    using Base = nlohmann::detail::json_sax_dom_parser<json>;

public:
    // The kinds must not be empty, as kind 0 is used at once. Text, kinds and counter are held by
    // view or reference and must outlive the Watcher.
    Watcher(json& root, Places& places, std::string_view text, const std::size_t& taken, std::span<const RecordKind> kinds,
            std::string_view between)
        : Base(root, false), places_(places), text_(text), taken_(taken), kinds_(kinds), between_(between) {
        places_.records_.assign(kinds.size(), {});
        places_.records_.front().emplace_back();
    }

    bool null() { return value(taken_) && Base::null(); }
    bool boolean(bool v) { return value(taken_) && Base::boolean(v); }
    bool number_integer(number_integer_t v) { return value(number_end()) && Base::number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return value(number_end()) && Base::number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return value(number_end()) && Base::number_float(v, s); }
    bool string(string_t& v) { return value(taken_) && Base::string(v); }
    bool binary(binary_t& v) { return value(taken_) && Base::binary(v); }

    bool start_object(std::size_t n) { return open(true) && Base::start_object(n); }
    bool end_object() { return close() && Base::end_object(); }
    bool start_array(std::size_t n) { return open(false) && Base::start_array(n); }
    bool end_array() { return close() && Base::end_array(); }

    // An unknown key leaves the field at -1, so its value gets no place. Outside a record the list
    // of fields stays empty and repeated keys pass; in a record the second use of a known key
    // stops the parse.
    bool key(string_t& k) {
        Frame& top = frames_.back();
        top.field = -1;
        std::span<const std::string_view> fields;
        if (top.role == Role::Record) fields = kinds_[top.kind].fields;
        auto it = std::find(fields.begin(), fields.end(), k);
        if (it != fields.end()) {
            const auto index = static_cast<std::size_t>(it - fields.begin());
            // bitset::test throws for an index of kMaxFields or more, so a kind must keep within
            // that limit.
            if (top.seen.test(index)) {
                error_ = "duplicate field `" + k + "` at " + line_and_column(text_, taken_, between_);
                return false;
            }
            top.seen.set(index);
            top.field = static_cast<int>(index);
        }
        return Base::key(k);
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        std::string message = e.what();
        // "unexpected end of input" is a text cut short, a syntax error like any other.
        if (message.find("; expected end of input") != std::string::npos) {
            // Something other than whitespace after the top record.
            error_ = "trailing characters at " + line_and_column(text_, position, between_);
            return false;
        }
        if (message.starts_with("[json.exception.")) {
            const auto close = message.find("] ");
            if (close != std::string::npos) message.erase(0, close + 2);
        }
        error_ = std::move(message);
        return false;
    }

    std::optional<std::string>& error() { return error_; }

private:
    enum class Role : std::uint8_t { Other, Record, List };
    // One open container. It names its record by kind and index, not by pointer, since adding a
    // record can move the others in memory.
    struct Frame {
        bool is_object = false;
        Role role = Role::Other;
        std::size_t kind = 0;          // of the record, or of the list's records
        std::size_t index = 0;         // of the record within its kind
        std::size_t count = 0;         // values seen so far, in an array
        int field = -1;                // the known field of the current member, in a record object
        std::bitset<kMaxFields> seen;  // known keys already given, in a record object
    };
    struct Opened {
        Role role = Role::Other;
        std::size_t kind = 0;
        std::size_t index = 0;
    };

    // The reader takes one character past a number before it knows the number has ended.
    std::size_t number_end() const {
        // In [12,3] the comma is taken before 12 is reported, so the count is 4 and the result 3.
        // When the text ends with the number, the last character taken is its own last digit and
        // the count stands.
        if (taken_ == 0 || taken_ > text_.size()) return taken_;
        const char last = text_[taken_ - 1];
        const bool part =
            (last >= '0' && last <= '9') || last == '.' || last == 'e' || last == 'E' || last == '+' || last == '-';
        return part ? taken_ : taken_ - 1;
    }

    // Notes where a value begins (compound) or ends (scalar), and what it is to the text.
    Opened place(std::size_t at) {
        // No open frame means the top value, which is taken as record 0 of kind 0 whatever its
        // JSON type.
        if (frames_.empty()) {
            places_.records_.front().front().start = at;
            return {Role::Record, 0, 0};
        }
        Frame& top = frames_.back();
        // A record written as an array has its fields by position: its second value is met with
        // count 1 and so is field 1.
        const int field = top.is_object ? top.field : static_cast<int>(top.count);
        if (!top.is_object) ++top.count;
        switch (top.role) {
            case Role::Record: {
                const RecordKind& kind = kinds_[top.kind];
                // An unknown key or a surplus position gets the default role Other, and so does
                // everything nested in it.
                if (field < 0 || static_cast<std::size_t>(field) >= kind.fields.size()) return {};
                const auto f = static_cast<std::size_t>(field);
                places_.records_[top.kind][top.index].fields[f] = at;
                for (const ListField& list : kind.lists)
                    if (list.field == f) return {Role::List, list.item_kind, 0};
                return {};
            }
            case Role::List: {
                auto& records = places_.records_[top.kind];
                // The index runs on across all lists of this kind, in reading order: after a list
                // of two records, the first of the next list gets index 2. A scalar element takes
                // an entry too, so the indexes after it still match.
                records.push_back(Places::Record{at, at, {}});
                return {Role::Record, top.kind, records.size() - 1};
            }
            case Role::Other: break;
        }
        return {};
    }

    bool value(std::size_t at) {
        place(at);
        return true;
    }

    bool open(bool is_object) {
        const Opened o = place(taken_);
        Frame f;
        f.is_object = is_object;
        f.role = o.role;
        f.kind = o.kind;
        f.index = o.index;
        frames_.push_back(f);
        return true;
    }

    bool close() {
        const Frame f = frames_.back();
        frames_.pop_back();
        // The closing bracket has just been taken, so the record's end is the offset of that
        // bracket.
        if (f.role == Role::Record) places_.records_[f.kind][f.index].end = taken_;
        return true;
    }

    Places& places_;
    std::string_view text_;
    const std::size_t& taken_;
    std::span<const RecordKind> kinds_;
    std::string_view between_;
    std::vector<Frame> frames_;
    std::optional<std::string> error_;
};

// With id as field 0 of the top record, {"id":7} gives start 1, field offset 7 and end 8: the
// closing brace is taken along with the number, and number_end brings 8 back to 7.
std::expected<PlacedValue, std::string> parse_with_places(std::string_view text, std::span<const RecordKind> kinds,
                                                          std::string_view between, std::string_view unreadable) {
    PlacedValue placed;
    std::size_t taken = 0;
    Watcher watcher(placed.value, placed.places, text, taken, kinds, between);
    const CountingIterator first(text.data(), text.data(), &taken);
    const CountingIterator last(text.data() + text.size(), text.data(), &taken);
    const bool parsed = json::sax_parse(first, last, &watcher);
    if (!parsed || watcher.error())
        return std::unexpected(watcher.error() ? std::move(*watcher.error()) : std::string(unreadable));
    return placed;
}

}  // namespace velto::core::json_places
