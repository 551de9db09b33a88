#pragma once
// The program's commands with their bodies. Every row of the command table starts as its
// "not available yet" placeholder; each command family replaces the rows it owns, from its
// own module, through the Registry of its family (register_<family>_commands(Registry&)).
// A family adding a row of another family, a row twice, or a body whose arguments or error
// type differ from the table's is a programming error: std::logic_error at registration.

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dispatch/args.hpp"
#include "dispatch/command_table.hpp"
#include "dispatch/typed_body.hpp"

namespace velto::dispatch {

class CommandSet;

struct Entry {
    const CommandSpec* spec;
    Body body;
    std::optional<Family> registered_by;  // none while the row is its placeholder
    StreamBody stream;                    // empty unless the family gave one (Registry::add_streamed)

    std::string_view name() const { return spec->name; }
    Kind kind() const { return spec->kind; }
    Lane lane() const { return spec->lane; }
    // Runs the body with the argument reader of this command (no panic boundary: Dispatcher::run_body).
    Reply call(const nlohmann::json& args, CommandContext& context) const { return body(Args(args, spec->name), context); }
};

// What one family registers through.
class Registry {
public:
    Family family() const { return family_; }

    // A body in either form:
    //  - typed: a function of (CommandContext&, the sent arguments in table order as their own
    //    types) answering T (error type None), or std::expected<T, E> with E CommandError
    //    (Command), AppError (App) or std::string (Text); the arguments are read and checked
    //    before it runs, and its outcome becomes the reply (typed_body.hpp);
    //  - raw: a Body, which reads its arguments and makes its reply itself.
    template <class F>
    void add(std::string_view name, F body) {
        const CommandSpec& spec = owned_row(name);
        if constexpr (std::is_invocable_r_v<Reply, const F&, const Args&, CommandContext&>) {
            put(spec, Body(std::move(body)));
        } else {
            if (auto mismatch = typed::mismatch<F>(spec)) refuse(spec, *mismatch);
            put(spec, typed::bind(std::move(body), spec));
        }
    }

    // A second body for a read-only command this family registered already: one that may
    // answer its records as a StreamedReply for the bridge to write straight out. What it
    // answers must be what the ordinary body answers, built.
    void add_streamed(std::string_view name, StreamBody body);

private:
    friend class CommandSet;
    Registry(CommandSet& commands, Family family) : commands_(&commands), family_(family) {}
    const CommandSpec& owned_row(std::string_view name) const;
    [[noreturn]] void refuse(const CommandSpec& spec, const std::string& why) const;
    void put(const CommandSpec& spec, Body body);

    CommandSet* commands_;
    Family family_;
};

class CommandSet {
public:
    CommandSet();
    CommandSet(const CommandSet&) = delete;
    CommandSet& operator=(const CommandSet&) = delete;

    Registry registry(Family family) { return Registry(*this, family); }

    // Exact byte-for-byte match only: no folding, trimming or aliases.
    const Entry* find(std::string_view name) const;
    // Table order.
    const std::vector<Entry>& entries() const { return entries_; }

private:
    friend class Registry;
    std::vector<Entry> entries_;
    std::unordered_map<std::string_view, std::size_t> index_;
};

}  // namespace velto::dispatch
