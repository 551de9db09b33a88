#include "dispatch/dispatcher.hpp"

#include <algorithm>
#include <thread>

#include "core/panic.hpp"
#include "core/text.hpp"
#include "dispatch/args.hpp"

namespace velto::dispatch {

namespace {

// Whole macros may run on the sync lane, so it gets the stack of a macro run.
constexpr std::size_t kSyncLaneStack = 16 * 1024 * 1024;
constexpr std::size_t kPoolStack = 8 * 1024 * 1024;
constexpr std::size_t kKeptPoolThreads = 2;

// The shell writes every reply out as JSON text; a value that cannot be written (text
// that is not UTF-8 is the one case; U+0000 is UTF-8, written as "\u0000") becomes
// "JSON error: …" here instead of failing there. Walking the value is far cheaper than writing it out a second time.
std::optional<std::string> unwritable(const nlohmann::ordered_json& value) {
    switch (value.type()) {
        case nlohmann::ordered_json::value_t::string:
            if (!core::is_valid_utf8(value.get_ref<const std::string&>()))
                return std::string("a text of the result is not valid UTF-8");
            return std::nullopt;
        case nlohmann::ordered_json::value_t::array:
            for (const auto& element : value)
                if (auto problem = unwritable(element)) return problem;
            return std::nullopt;
        case nlohmann::ordered_json::value_t::object:
            for (const auto& [key, member] : value.items()) {
                if (!core::is_valid_utf8(key)) return std::string("a member name of the result is not valid UTF-8");
                if (auto problem = unwritable(member)) return problem;
            }
            return std::nullopt;
        default: return std::nullopt;
    }
}

// The same check for a streamed reply: its value, its member names and every text of its records.
bool writable(const StreamedReply& streamed) {
    if (unwritable(streamed.value)) return false;
    if (!core::is_valid_utf8(streamed.member)) return false;
    for (const auto& column : streamed.records.columns)
        if (!core::is_valid_utf8(column)) return false;
    std::vector<Cell> cells(streamed.records.columns.size());
    for (std::size_t r = 0; r < streamed.records.rows; ++r) {
        streamed.records.read(r, cells.data());
        for (const Cell& cell : cells)
            if (const auto* text = std::get_if<std::string_view>(&cell); text && !core::is_valid_utf8(*text)) return false;
    }
    return true;
}

void deliver(const std::function<void(Reply)>& reply, Reply value) {
    core::diagnostics::run_guarded([&] { reply(std::move(value)); });
}

}  // namespace

nlohmann::ordered_json panic_reply(std::string_view message) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["category"] = "panic";
    j["message"] = std::string(message);
    return j;
}

Dispatcher::Dispatcher(const CommandSet& commands, CommandContext context) : Dispatcher(commands, context, Options{}) {}

Dispatcher::Dispatcher(const CommandSet& commands, CommandContext context, Options options)
    : commands_(commands), context_(context) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t base = options.pool_threads != 0 ? options.pool_threads : std::max<std::size_t>(4, cores);
    sync_lane_ = std::make_unique<core::ThreadPool>(core::ThreadPool::Options{.min_threads = 1,
                                                                              .max_threads = 1,
                                                                              .stack_size = kSyncLaneStack,
                                                                              .idle_timeout = std::chrono::hours(1),
                                                                              .name = "velto-sync-lane"});
    quick_lane_ = std::make_unique<core::ThreadPool>(core::ThreadPool::Options{.min_threads = 1,
                                                                               .max_threads = 1,
                                                                               .stack_size = kPoolStack,
                                                                               .idle_timeout = std::chrono::hours(1),
                                                                               .name = "velto-quick-lane"});
    // Two threads are kept; the others, up to the bound, start when a burst of commands needs
    // them and end after ten idle seconds, so a machine of many cores keeps no idle crowd.
    pool_ = std::make_unique<core::ThreadPool>(
        core::ThreadPool::Options{.min_threads = std::min<std::size_t>(kKeptPoolThreads, base),
                                  .max_threads = base + options.pool_extra_threads,
                                  .stack_size = kPoolStack,
                                  .idle_timeout = std::chrono::seconds(10),
                                  .name = "velto-commands"});
}

Dispatcher::~Dispatcher() {
    sync_lane_.reset();
    quick_lane_.reset();
    pool_.reset();
}

Reply Dispatcher::run_body(const Entry& entry, const nlohmann::json& args, CommandContext& context) {
    Reply result;
    try {
        result = entry.call(args, context);
    } catch (...) {
        std::string message;
        try {
            message = core::diagnostics::report_panic(std::current_exception());
        } catch (...) {
            message = "unknown panic";
        }
        return std::unexpected(panic_reply(message));
    }
    const auto& value = result ? *result : result.error();
    if (auto problem = unwritable(value)) return std::unexpected(nlohmann::ordered_json("JSON error: " + *problem));
    return result;
}

std::shared_ptr<const StreamedReply> Dispatcher::run_streamed(const Entry& entry, const nlohmann::json& args,
                                                              CommandContext& context) {
    if (!entry.stream) return nullptr;
    try {
        auto streamed = entry.stream(Args(args, entry.spec->name), context);
        if (!streamed || !*streamed) return nullptr;
        // What the built value would answer instead ("JSON error: …") comes from the ordinary body.
        const StreamedReply& written = **streamed;
        if (!written.value.is_object() || !written.value.contains(written.member) || !written.records.read ||
            !writable(written))
            return nullptr;
        return std::move(*streamed);
    } catch (...) {
        // The ordinary body runs in the panic boundary and reports what goes wrong.
        return nullptr;
    }
}

bool Dispatcher::dispatch(std::string_view name, nlohmann::json args, std::function<void(Reply)> reply) {
    return dispatch(name, std::move(args), std::move(reply), nullptr);
}

bool Dispatcher::dispatch(std::string_view name, nlohmann::json args, std::function<void(Reply)> reply,
                          StreamedRespond streamed) {
    const Entry* entry = commands_.find(name);
    if (entry == nullptr) return false;

    if (entry->kind() == Kind::Sync && entry->lane() == Lane::Ui) {
        deliver(reply, run_body(*entry, args, context_));
        return true;
    }

    core::ThreadPool& target = entry->kind() == Kind::Async || entry->lane() == Lane::Apart ? *pool_
                               : entry->lane() == Lane::Quick                               ? *quick_lane_
                                                                                            : *sync_lane_;
    auto shared_reply = std::make_shared<std::function<void(Reply)>>(std::move(reply));
    if (entry->stream && streamed) {
        const bool queued =
            target.submit([this, entry, args = std::move(args), shared_reply, streamed = std::move(streamed)]() {
                if (auto written = run_streamed(*entry, args, context_)) {
                    core::diagnostics::run_guarded([&] { streamed(std::move(written)); });
                    return;
                }
                deliver(*shared_reply, run_body(*entry, args, context_));
            });
        if (!queued) deliver(*shared_reply, std::unexpected(panic_reply("No thread is available to run the command")));
        return true;
    }
    const bool queued = target.submit(
        [this, entry, args = std::move(args), shared_reply]() { deliver(*shared_reply, run_body(*entry, args, context_)); });
    if (!queued) deliver(*shared_reply, std::unexpected(panic_reply("No thread is available to run the command")));
    return true;
}

}  // namespace velto::dispatch
