// Reading a macro file's text. The JSON reader builds the value while a watcher notes, for
// the file's record and each of its actions, where the record and each known field's
// value were found, and refuses a known key given twice in one record (a parsed value
// could no longer tell). A failure of the value rules is then reported at its place.

#include <algorithm>
#include <bitset>
#include <iterator>
#include <span>
#include <vector>

#include "core/json_text.hpp"
#include "engine/action_reading.hpp"

namespace velto::engine {
namespace {

using nlohmann::json;
using reading::Site;
using reading::Spot;

// "line 3, column 7" for the character that ends at byte `offset` (1-based lines and columns).
std::string line_and_column(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t last_break = before.rfind('\n');
    const std::size_t column = last_break == std::string_view::npos ? offset : offset - last_break - 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(std::max<std::size_t>(column, 1));
}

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

struct RecordPlaces {
    std::size_t start = 0;
    std::size_t end = 0;
    std::array<std::size_t, reading::kFileFields.size()> fields{};  // 0: not seen
};

enum class Role : std::uint8_t { Other, File, ActionList, Action };

class Watcher : public nlohmann::detail::json_sax_dom_parser<json> {
    using Base = nlohmann::detail::json_sax_dom_parser<json>;

public:
    Watcher(json& root, std::string_view text, const std::size_t& taken)
        : Base(root, false), text_(text), taken_(taken) {}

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

    bool key(string_t& k) {
        Frame& top = frames_.back();
        top.field = -1;
        std::span<const std::string_view> fields;
        if (top.role == Role::File) fields = reading::kFileFields;
        else if (top.role == Role::Action) fields = reading::kActionFields;
        auto it = std::find(fields.begin(), fields.end(), k);
        if (it != fields.end()) {
            const auto index = static_cast<std::size_t>(it - fields.begin());
            if (top.seen.test(index)) {
                error_ = "duplicate field `" + k + "` at " + line_and_column(text_, taken_);
                return false;
            }
            top.seen.set(index);
            top.field = static_cast<int>(index);
        }
        return Base::key(k);
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        std::string message = e.what();
        if (message.find("expected end of input") != std::string::npos) {
            // Something other than whitespace after the record.
            error_ = "trailing characters at " + line_and_column(text_, position);
            return false;
        }
        if (message.starts_with("[json.exception.")) {
            const auto close = message.find("] ");
            if (close != std::string::npos) message.erase(0, close + 2);
        }
        error_ = std::move(message);
        return false;
    }

    const std::optional<std::string>& error() const { return error_; }

    // Where a failure of the value rules points.
    std::size_t place_of(const Site& site) const {
        const RecordPlaces* r = &file_;
        if (site.action) {
            if (*site.action >= actions_.size()) return file_.end;
            r = &actions_[*site.action];
        }
        switch (site.spot) {
            case Spot::Record: return r->start;
            case Spot::Field: return r->fields[site.field] != 0 ? r->fields[site.field] : r->start;
            case Spot::End: return r->end;
        }
        return r->start;
    }

private:
    struct Frame {
        bool is_object = false;
        Role role = Role::Other;
        std::size_t count = 0;   // values seen so far, in an array
        int field = -1;          // the known field of the current member, in a record object
        std::bitset<8> seen;     // known keys already given, in a record object
        std::size_t action = 0;  // which action, for an action record
    };

    // The reader takes one character past a number before it knows the number has ended.
    std::size_t number_end() const {
        if (taken_ == 0 || taken_ > text_.size()) return taken_;
        const char last = text_[taken_ - 1];
        const bool part = (last >= '0' && last <= '9') || last == '.' || last == 'e' || last == 'E' || last == '+' ||
                          last == '-';
        return part ? taken_ : taken_ - 1;
    }

    // Notes where a value begins (compound) or ends (scalar), and what it is to the file.
    std::pair<Role, std::size_t> place(std::size_t at) {
        if (frames_.empty()) {
            file_.start = at;
            return {Role::File, 0};
        }
        Frame& top = frames_.back();
        const int field = top.is_object ? top.field : static_cast<int>(top.count);
        if (!top.is_object) ++top.count;
        switch (top.role) {
            case Role::File:
                if (field >= 0 && static_cast<std::size_t>(field) < reading::kFileFields.size()) {
                    file_.fields[static_cast<std::size_t>(field)] = at;
                    if (static_cast<std::size_t>(field) == reading::kFileActionsField) return {Role::ActionList, 0};
                }
                return {Role::Other, 0};
            case Role::ActionList:
                actions_.push_back(RecordPlaces{at, at, {}});
                return {Role::Action, actions_.size() - 1};
            case Role::Action:
                if (field >= 0 && static_cast<std::size_t>(field) < reading::kActionFields.size())
                    actions_[top.action].fields[static_cast<std::size_t>(field)] = at;
                return {Role::Other, 0};
            case Role::Other: break;
        }
        return {Role::Other, 0};
    }

    bool value(std::size_t at) {
        place(at);
        return true;
    }

    bool open(bool is_object) {
        auto [role, action] = place(taken_);
        Frame f;
        f.is_object = is_object;
        f.role = role;
        f.action = action;
        frames_.push_back(f);
        return true;
    }

    bool close() {
        const Frame f = frames_.back();
        frames_.pop_back();
        if (f.role == Role::File) file_.end = taken_;
        else if (f.role == Role::Action) actions_[f.action].end = taken_;
        return true;
    }

    std::string_view text_;
    const std::size_t& taken_;
    std::vector<Frame> frames_;
    RecordPlaces file_;
    std::vector<RecordPlaces> actions_;
    std::optional<std::string> error_;
};

}  // namespace

std::expected<MacroFile, std::string> read_macro_file(std::string_view text) {
    // The JSON reader would skip a byte-order mark; a macro file must not begin with one.
    if (text.starts_with("\xEF\xBB\xBF")) return std::unexpected(std::string("expected value at line 1, column 1"));
    if (auto deep = json_depth_error(text)) return std::unexpected(std::move(*deep));

    json root;
    std::size_t taken = 0;
    Watcher watcher(root, text, taken);
    const CountingIterator first(text.data(), text.data(), &taken);
    const CountingIterator last(text.data() + text.size(), text.data(), &taken);
    const bool parsed = json::sax_parse(first, last, &watcher);
    if (!parsed || watcher.error()) {
        return std::unexpected(watcher.error() ? *watcher.error() : std::string("the macro file could not be read"));
    }

    auto file = reading::file(root);
    if (!file) return std::unexpected(file.error().message + " at " + line_and_column(text, watcher.place_of(file.error().site)));
    return std::move(*file);
}

}  // namespace velto::engine
