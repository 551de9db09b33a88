#include "app/bridge/protocol.hpp"

#include <sys/mman.h>
#include <sys/random.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <vector>

#include "app/bridge/transport_js.hpp"
#include "core/json_text.hpp"
#include "core/version.hpp"

namespace velto::app::bridge {

std::expected<BridgeCall, std::string> parse_bridge_message(std::string_view json_text) {
    auto message = core::parse_json_text(json_text, {.replace_lone_surrogates = true});
    if (!message) {
        // A text nested too deep may be a well-formed message all the same: it is told why.
        if (auto deep = core::json_depth_error(json_text)) return std::unexpected(std::move(*deep));
        return std::unexpected(std::string(kMalformedMessage));
    }
    if (!message->is_object()) return std::unexpected(std::string(kMalformedMessage));
    auto cmd = message->find("cmd");
    if (cmd == message->end() || !cmd->is_string()) return std::unexpected(std::string(kMalformedMessage));
    BridgeCall call{cmd->get<std::string>(), nlohmann::json::object(), {}};
    if (auto args = message->find("args"); args != message->end() && !args->is_null()) call.args = std::move(*args);
    if (auto key = message->find("key"); key != message->end() && key->is_string()) call.key = key->get<std::string>();
    return call;
}

std::string new_sender_key() {
    unsigned char bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n > 0) filled += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key;
    for (unsigned char b : bytes) {
        key.push_back(kHex[b >> 4]);
        key.push_back(kHex[b & 15]);
    }
    return key;
}

bool is_plugin_command(std::string_view cmd) { return cmd.substr(0, 7) == "plugin:"; }

std::optional<PluginOperation> split_plugin_command(std::string_view cmd) {
    if (!is_plugin_command(cmd)) return std::nullopt;
    cmd.remove_prefix(7);
    auto bar = cmd.find('|');
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == cmd.size()) return std::nullopt;
    return PluginOperation{std::string(cmd.substr(0, bar)), std::string(cmd.substr(bar + 1))};
}

std::string to_script_json(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {

// Where the writer puts its text: the text itself, or only its length (the first pass, so
// that a large reply is written into one buffer of the right size).
struct TextSink {
    std::string& out;
    void put(char c) { out.push_back(c); }
    void put(std::string_view s) { out.append(s); }
    void undo_to(std::size_t mark) { out.resize(mark); }
    std::size_t mark() const { return out.size(); }
};

struct LengthSink {
    std::size_t length = 0;
    void put(char) { ++length; }
    void put(std::string_view s) { length += s.size(); }
    void undo_to(std::size_t mark) { length = mark; }
    std::size_t mark() const { return length; }
};

// One step from the reply down to a value: a member's key, or (key null) an element's index.
struct PathStep {
    const std::string* key;
    std::size_t index;
};

// An array written as a table, and where it stands in the reply.
struct Table {
    std::vector<PathStep> path;
    const nlohmann::ordered_json* rows;
    const dispatch::RecordTable* records = nullptr;  // in place of rows, for a streamed reply
};

// Rows of a table carry one bit per column for "same as the row above", so a table has at
// most as many columns as a small integer has bits; fewer rows than this are not worth it.
constexpr std::size_t kTableColumns = 30;
constexpr std::size_t kTableRows = 16;

using Object = nlohmann::ordered_json::object_t;

// Whether the array is one the transport can rebuild from a table: objects with the same
// members in the same order.
bool is_table(const nlohmann::ordered_json& array) {
    if (array.size() < kTableRows || !array.front().is_object()) return false;
    const auto& first = array.front().get_ref<const Object&>();
    if (first.empty() || first.size() > kTableColumns) return false;
    for (const auto& element : array) {
        if (!element.is_object()) return false;
        const auto& members = element.get_ref<const Object&>();
        if (members.size() != first.size()) return false;
        for (std::size_t c = 0; c < first.size(); ++c) {
            const auto& key = (members.begin() + static_cast<std::ptrdiff_t>(c))->first;
            if (key != (first.begin() + static_cast<std::ptrdiff_t>(c))->first || key == "__proto__") return false;
        }
    }
    return true;
}

// Whether a row may take its value from the row above: the page would see the very same
// value. Only texts, numbers, booleans and null: an object or array given twice would be
// one object in two places, where the text gives two.
bool same_scalar(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
    using T = nlohmann::ordered_json::value_t;
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case T::null: return true;
        case T::boolean: return a.get_ref<const bool&>() == b.get_ref<const bool&>();
        case T::number_integer: return a.get_ref<const std::int64_t&>() == b.get_ref<const std::int64_t&>();
        case T::number_unsigned: return a.get_ref<const std::uint64_t&>() == b.get_ref<const std::uint64_t&>();
        case T::number_float:  // bit for bit: 0 and -0 are two values to the page
            return std::bit_cast<std::uint64_t>(a.get_ref<const double&>()) ==
                   std::bit_cast<std::uint64_t>(b.get_ref<const double&>());
        case T::string: return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
        default: return false;
    }
}

using dispatch::Cell;

// same_scalar for the values of streamed records.
bool same_cell(const Cell& a, const Cell& b) {
    if (a.index() != b.index()) return false;
    switch (a.index()) {
        case 0: return true;
        case 1: return std::get<bool>(a) == std::get<bool>(b);
        case 2: return std::get<std::int64_t>(a) == std::get<std::int64_t>(b);
        case 3:
            return std::bit_cast<std::uint64_t>(std::get<double>(a)) == std::bit_cast<std::uint64_t>(std::get<double>(b));
        default: return std::get<std::string_view>(a) == std::get<std::string_view>(b);
    }
}

// Whether streamed records go as a table: as is_table would judge the array built of them.
bool is_record_table(const dispatch::RecordTable& records) {
    if (records.rows < kTableRows || records.columns.empty() || records.columns.size() > kTableColumns) return false;
    for (const auto& column : records.columns)
        if (column == "__proto__") return false;
    return true;
}

// Writes a reply value as JSON text, as to_script_json does (ASCII only, invalid UTF-8
// replaced), at a speed fit for replies of tens of megabytes: the general writer escapes
// every non-ASCII character with a formatted print and hands the text over a character at a
// time. ASCII text is what the engine turns into a string without widening it.
// With tables on, each array is_table accepts is written as null and kept for tables().
template <class Sink>
class ReplyWriter {
public:
    explicit ReplyWriter(Sink& sink, const std::string* root = nullptr) : sink_(sink), tables_on_(root != nullptr) {
        if (root) path_.push_back({root, 0});
    }

    // Whether a member was named "__proto__".
    bool saw_proto() const { return saw_proto_; }

    void value(const nlohmann::ordered_json& v) {
        using T = nlohmann::ordered_json::value_t;
        switch (v.type()) {
            case T::null: sink_.put("null"); return;
            case T::boolean: sink_.put(v.get_ref<const bool&>() ? "true" : "false"); return;
            case T::number_integer: integer(v.get_ref<const std::int64_t&>()); return;
            case T::number_unsigned: integer(v.get_ref<const std::uint64_t&>()); return;
            case T::number_float: number(v.get_ref<const double&>()); return;
            case T::string: text(v.get_ref<const std::string&>()); return;
            case T::array: {
                if (tables_on_ && is_table(v)) {
                    sink_.put("null");
                    tables_.push_back({path_, &v});
                    return;
                }
                sink_.put('[');
                std::size_t index = 0;
                for (const auto& element : v) {
                    if (index != 0) sink_.put(',');
                    if (tables_on_) path_.push_back({nullptr, index});
                    value(element);
                    if (tables_on_) path_.pop_back();
                    ++index;
                }
                sink_.put(']');
                return;
            }
            case T::object: object(v, [this](const auto& member) { value(member.value()); }); return;
            default:  // binary and discarded values never come from a command; written as before
                sink_.put(to_script_json(v));
                return;
        }
    }

    // A streamed reply, as value() writes the value with its records built in.
    void streamed(const dispatch::StreamedReply& reply) {
        object(reply.value, [&](const auto& member) {
            if (member.key() == reply.member) records(reply.records);
            else value(member.value());
        });
    }

    // An object's members in their order, each value written by `write` (given the member).
    template <class Write>
    void object(const nlohmann::ordered_json& v, Write&& write) {
        sink_.put('{');
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) sink_.put(',');
            first = false;
            if (it.key() == "__proto__") saw_proto_ = true;
            text(it.key());
            sink_.put(':');
            if (tables_on_) path_.push_back({&it.key(), 0});
            write(it);
            if (tables_on_) path_.pop_back();
        }
        sink_.put('}');
    }

    // The tables value() left out, in the order it met them, as a JSON array of
    // {"p": path, "k": columns, "r": rows}; a row is [mask, values...], bit c of the mask
    // standing for column c's value of the row above.
    void tables() {
        tables_on_ = false;  // rows are written out in full
        sink_.put('[');
        for (std::size_t t = 0; t < tables_.size(); ++t) {
            if (t != 0) sink_.put(',');
            table(tables_[t]);
        }
        sink_.put(']');
    }

private:
    void records(const dispatch::RecordTable& records) {
        if (tables_on_ && is_record_table(records)) {
            sink_.put("null");
            tables_.push_back({path_, nullptr, &records});
            return;
        }
        sink_.put('[');
        std::vector<Cell> cells(records.columns.size());
        for (std::size_t r = 0; r < records.rows; ++r) {
            if (r != 0) sink_.put(',');
            records.read(r, cells.data());
            sink_.put('{');
            for (std::size_t c = 0; c < cells.size(); ++c) {
                if (c != 0) sink_.put(',');
                if (records.columns[c] == "__proto__") saw_proto_ = true;
                text(records.columns[c]);
                sink_.put(':');
                cell(cells[c]);
            }
            sink_.put('}');
        }
        sink_.put(']');
    }

    void cell(const Cell& c) {
        switch (c.index()) {
            case 0: sink_.put("null"); return;
            case 1: sink_.put(std::get<bool>(c) ? "true" : "false"); return;
            case 2: integer(std::get<std::int64_t>(c)); return;
            case 3: number(std::get<double>(c)); return;
            default: text(std::get<std::string_view>(c)); return;
        }
    }

    void record_rows(const dispatch::RecordTable& records) {
        std::vector<Cell> row(records.columns.size()), above(records.columns.size());
        for (std::size_t r = 0; r < records.rows; ++r) {
            records.read(r, row.data());
            if (r != 0) sink_.put(',');
            std::uint32_t mask = 0;
            if (r != 0)
                for (std::size_t c = 0; c < row.size(); ++c)
                    if (same_cell(row[c], above[c])) mask |= std::uint32_t{1} << c;
            sink_.put('[');
            integer(mask);
            for (std::size_t c = 0; c < row.size(); ++c) {
                if (mask & (std::uint32_t{1} << c)) continue;
                sink_.put(',');
                cell(row[c]);
            }
            sink_.put(']');
            row.swap(above);
        }
    }

    void table(const Table& table) {
        sink_.put(R"({"p":[)");
        for (std::size_t i = 0; i < table.path.size(); ++i) {
            if (i != 0) sink_.put(',');
            if (table.path[i].key) text(*table.path[i].key);
            else integer(table.path[i].index);
        }
        sink_.put(R"(],"k":[)");
        if (table.records) {
            for (std::size_t c = 0; c < table.records->columns.size(); ++c) {
                if (c != 0) sink_.put(',');
                text(table.records->columns[c]);
            }
            sink_.put(R"(],"r":[)");
            record_rows(*table.records);
            sink_.put("]}");
            return;
        }
        const auto& rows = *table.rows;
        const auto& first = rows.front().get_ref<const Object&>();
        for (auto it = first.begin(); it != first.end(); ++it) {
            if (it != first.begin()) sink_.put(',');
            text(it->first);
        }
        sink_.put(R"(],"r":[)");
        const Object* above = nullptr;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const auto& row = rows[r].get_ref<const Object&>();
            if (r != 0) sink_.put(',');
            std::uint32_t mask = 0;
            if (above) {
                for (std::size_t c = 0; c < row.size(); ++c)
                    if (same_scalar((row.begin() + static_cast<std::ptrdiff_t>(c))->second,
                                    (above->begin() + static_cast<std::ptrdiff_t>(c))->second))
                        mask |= std::uint32_t{1} << c;
            }
            sink_.put('[');
            integer(mask);
            std::size_t c = 0;
            for (auto it = row.begin(); it != row.end(); ++it, ++c) {
                if (mask & (std::uint32_t{1} << c)) continue;
                sink_.put(',');
                value(it->second);
            }
            sink_.put(']');
            above = &row;
        }
        sink_.put("]}");
    }

    template <class I>
    void integer(I i) {
        char buffer[24];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, i).ptr;
        sink_.put(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }

    void number(double d) {
        if (!std::isfinite(d)) {
            sink_.put("null");
            return;
        }
        char buffer[64];
        // The general writer's own shortest round-trip form ("120.0", "1e+21").
        char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, d);
        sink_.put(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    }

    void escape(unsigned unit) {
        static constexpr char kHex[] = "0123456789abcdef";
        const char e[6] = {'\\',           'u', kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15],
                           kHex[unit & 15]};
        sink_.put(std::string_view(e, 6));
    }

    // The code point of the well-formed UTF-8 sequence at s[i], and its length; a length of
    // 0 when the bytes there are not one.
    static std::pair<char32_t, std::size_t> decode(std::string_view s, std::size_t i) {
        auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
        auto tail = [&](std::size_t k) { return i + k < s.size() && (byte(k) & 0xC0) == 0x80; };
        const unsigned char lead = byte(0);
        if (lead >= 0xC2 && lead <= 0xDF) {
            if (!tail(1)) return {0, 0};
            return {static_cast<char32_t>(((lead & 0x1F) << 6) | (byte(1) & 0x3F)), 2};
        }
        if (lead >= 0xE0 && lead <= 0xEF) {
            if (!tail(1) || !tail(2)) return {0, 0};
            char32_t c = ((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
            return {c, 3};
        }
        if (lead >= 0xF0 && lead <= 0xF4) {
            if (!tail(1) || !tail(2) || !tail(3)) return {0, 0};
            char32_t c = ((lead & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
            if (c < 0x10000 || c > 0x10FFFF) return {0, 0};
            return {c, 4};
        }
        return {0, 0};
    }

    void text(std::string_view s) {
        const std::size_t start = sink_.mark();
        sink_.put('"');
        std::size_t run = 0;  // s[run, i) goes out as it is
        for (std::size_t i = 0; i < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
                ++i;
                continue;
            }
            sink_.put(s.substr(run, i - run));
            if (c < 0x80) {
                switch (c) {
                    case '"': sink_.put("\\\""); break;
                    case '\\': sink_.put("\\\\"); break;
                    case '\b': sink_.put("\\b"); break;
                    case '\f': sink_.put("\\f"); break;
                    case '\n': sink_.put("\\n"); break;
                    case '\r': sink_.put("\\r"); break;
                    case '\t': sink_.put("\\t"); break;
                    default: escape(c); break;
                }
                ++i;
            } else {
                auto [code, length] = decode(s, i);
                if (length == 0) {
                    // Invalid UTF-8 is rare enough to leave to the general writer, whose
                    // replacement rules the page has always seen.
                    sink_.undo_to(start);
                    sink_.put(to_script_json(nlohmann::ordered_json(std::string(s))));
                    return;
                }
                if (code < 0x10000) {
                    escape(code);
                } else {
                    code -= 0x10000;
                    escape(0xD800 + (code >> 10));
                    escape(0xDC00 + (code & 0x3FF));
                }
                i += length;
            }
            run = i;
        }
        sink_.put(s.substr(run));
        sink_.put('"');
    }

    Sink& sink_;
    bool tables_on_;
    bool saw_proto_ = false;
    std::vector<PathStep> path_;
    std::vector<Table> tables_;
};

// Fresh memory is handed out a 4 KiB page at a time, each page a fault; a reply text of
// tens of megabytes is written faster into huge pages where the system grants them.
void prefer_huge_pages(std::string& text) {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    if (text.capacity() < 2 * kHuge) return;
    auto begin = (reinterpret_cast<std::uintptr_t>(text.data()) + kHuge - 1) & ~(kHuge - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(text.data()) + text.capacity()) & ~(kHuge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint only
}

}  // namespace

namespace {

// encode_reply of the value `write` writes (ok tells which of the two heads).
template <class Write>
std::string encode_with(bool ok, Write write) {
    const std::string_view head = ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)";
    LengthSink length;
    {
        ReplyWriter w(length);
        write(w);
    }
    std::string text;
    text.reserve(head.size() + length.length + 1);
    prefer_huge_pages(text);
    text.append(head);
    TextSink sink{text};
    ReplyWriter w(sink);
    write(w);
    text.push_back('}');
    return text;
}

// The box alone (JSON text), or the script that hands it to the transport.
template <class Write>
std::optional<std::string> settle_with(bool ok, std::string_view ticket, bool as_script, Write write) {
    static const std::string kValue = "value", kError = "error";
    const std::string_view head = ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)";
    const std::string* root = ok ? &kValue : &kError;
    const std::string open = std::string(as_script ? "window.__VELTO__.settle(" : "") + R"({"t":)" +
                             to_script_json(std::string(ticket)) + R"(,"r":)";
    const std::string_view between = R"(},"s":)", close = as_script ? "});" : "}";

    LengthSink length;
    ReplyWriter measure(length, root);
    write(measure);
    if (measure.saw_proto()) return std::nullopt;
    measure.tables();
    // Tables make the text shorter, by far for a large reply: the text's own length is
    // worth a pass only when the script comes out under the size.
    if (head.size() + length.length + 1 < kScriptReplyBytes) {
        LengthSink plain;
        ReplyWriter p(plain);
        write(p);
        if (head.size() + plain.length + 1 < kScriptReplyBytes) return std::nullopt;
    }

    std::string script;
    script.reserve(open.size() + head.size() + between.size() + length.length + close.size());
    prefer_huge_pages(script);
    script.append(open).append(head);
    TextSink sink{script};
    ReplyWriter writer(sink, root);
    write(writer);
    script.append(between);
    writer.tables();
    script.append(close);
    return script;
}

}  // namespace

std::string encode_reply(const dispatch::Reply& reply) {
    const auto& value = reply ? *reply : reply.error();
    return encode_with(reply.has_value(), [&](auto& w) { w.value(value); });
}

std::string encode_reply(const dispatch::StreamedReply& reply) {
    return encode_with(true, [&](auto& w) { w.streamed(reply); });
}

std::optional<std::string> settle_script(const dispatch::Reply& reply, std::string_view ticket) {
    const auto& value = reply ? *reply : reply.error();
    return settle_with(reply.has_value(), ticket, true, [&](auto& w) { w.value(value); });
}

std::optional<std::string> settle_script(const dispatch::StreamedReply& reply, std::string_view ticket) {
    return settle_with(true, ticket, true, [&](auto& w) { w.streamed(reply); });
}

std::optional<std::string> settle_box(const dispatch::Reply& reply) {
    const auto& value = reply ? *reply : reply.error();
    return settle_with(reply.has_value(), "", false, [&](auto& w) { w.value(value); });
}

std::optional<std::string> settle_box(const dispatch::StreamedReply& reply) {
    return settle_with(true, "", false, [&](auto& w) { w.streamed(reply); });
}

std::string command_not_found(std::string_view cmd) { return "Command " + std::string(cmd) + " not found"; }
std::string not_allowed_by_acl(std::string_view cmd) { return "Command " + std::string(cmd) + " not allowed by ACL"; }
std::string not_available_yet(std::string_view cmd) { return "Command " + std::string(cmd) + " is not available yet"; }

std::string transport_script(std::string_view label, std::string_view sender_key) {
    nlohmann::ordered_json app{{"name", kAppName}, {"version", velto::core::kVersion}, {"identifier", kAppIdentifier}};
    std::string script(kTransportProgram);
    // Each name stands once in the program, where its value goes.
    auto put = [&script](std::string_view name, const std::string& value) {
        script.replace(script.find(name), name.size(), value);
    };
    put("VELTO_SENDER_KEY", to_script_json(std::string(sender_key)));
    put("VELTO_LABEL", to_script_json(std::string(label)));
    put("VELTO_APP", to_script_json(app));
    return script;
}

std::string event_text(std::string_view event, const nlohmann::ordered_json& payload) {
    return "[" + to_script_json(std::string(event)) + "," + to_script_json(payload) + "]";
}

std::string deliver_script(std::string_view event, const nlohmann::ordered_json& payload) {
    return "window.__VELTO__ && window.__VELTO__.deliver(" + to_script_json(std::string(event)) + ", " +
           to_script_json(payload) + ");";
}

}  // namespace velto::app::bridge
