/*
 * Each table argument type is mapped to a C++ type, read through Args and dropped again, so the
 * read's error is the only outcome. A body walks its row's arguments in table order and stops at
 * the first bad one; only when all pass does it shape the refusal by the row's error type.
 */
#include "dispatch/placeholders.hpp"

#include <fmt/format.h>

#include "core/error.hpp"
#include "dispatch/args.hpp"
#include "dispatch/command_table.hpp"

namespace velto::dispatch {

namespace {

template <class T>
std::expected<void, std::string> check(const Args& args, const ArgSpec& spec) {
    if (spec.optional) {
        auto r = args.opt<T>(spec.key);
        if (!r) return std::unexpected(r.error());
    } else {
        auto r = args.get<T>(spec.key);
        if (!r) return std::unexpected(r.error());
    }
    return {};
}

std::expected<void, std::string> check_arg(const Args& args, const ArgSpec& spec) {
    switch (spec.type) {
        case ArgType::Text: return check<std::string>(args, spec);
        case ArgType::Bool: return check<bool>(args, spec);
        case ArgType::Int32: return check<std::int32_t>(args, spec);
        case ArgType::Int64: return check<std::int64_t>(args, spec);
        case ArgType::UInt64: return check<std::uint64_t>(args, spec);
        case ArgType::TextList: return check<std::vector<std::string>>(args, spec);
        case ArgType::Int64List: return check<std::vector<std::int64_t>>(args, spec);
        // The table does not say which members a record has, so records are read as RawRecord, not
        // as a type of their own.
        case ArgType::Record: return check<RawRecord>(args, spec);
        case ArgType::RecordList: return check<std::vector<RawRecord>>(args, spec);
    }
    return {};
}

}  // namespace

Reply not_available_reply(const CommandSpec& spec) {
    const std::string text = fmt::format("{} is not available yet", spec.name);
    switch (spec.error) {
        case ErrorType::Text: return std::unexpected(nlohmann::ordered_json(text));
        case ErrorType::App: return std::unexpected(nlohmann::ordered_json(core::AppError::input_init(text).to_json()));
        case ErrorType::Command:
        case ErrorType::None:
            // A command that cannot fail still must not pretend to have worked.
            return std::unexpected(nlohmann::ordered_json(core::CommandError(core::ErrorCategory::Unknown, text).to_json()));
    }
    return std::unexpected(nlohmann::ordered_json(text));
}

Body placeholder_body(const CommandSpec& spec) {
    // The body keeps a reference to the row, not a copy, so the row must outlive it.
    return [&spec](const Args& args, CommandContext&) -> Reply {
        for (const auto& arg : spec.args) {
            auto ok = check_arg(args, arg);
            // An argument error is answered as a plain JSON text, whatever error type the row
            // declares.
            if (!ok) return std::unexpected(nlohmann::ordered_json(ok.error()));
        }
        return not_available_reply(spec);
    };
}

}  // namespace velto::dispatch
