/*
 * Runs macro actions to their end on the calling thread, starting either from a file or from a
 * list already in memory. The file path reads and checks the text, parses it and hands the actions
 * to the run loop; the list path walks the actions itself and dispatches each repetition to the
 * catalogue. Both build their context from the same setup, and both let go of held input whichever
 * way they return.
 */
#include "engine/file_runs.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include "core/logging.hpp"
#include "core/text.hpp"
#include "engine/catalogue.hpp"
#include "engine/context.hpp"
#include "engine/held_input.hpp"
#include "engine/repetition.hpp"
#include "engine/run_loop.hpp"

namespace velto::engine {
namespace {

std::string os_text(int err) { return std::generic_category().message(err); }

// The shift turns bytes back into MiB: 64 << 20 is 67108864, and shifting that right by 20 gives
// 64.
std::string too_large() { return fmt::format("the file is larger than {} MiB", kMaxMacroFileBytes >> 20); }

// Owns one descriptor, so each early return below closes it. Copying is deleted because two owners
// would close the same number twice. The -1 of a failed open is kept but not closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

core::CommandResponse success(std::size_t actions, std::uint64_t operations) {
    return core::CommandResponse::make_success(
        core::ActionType::KeyCombination,
        fmt::format("Successfully executed {} actions ({} total operations)", actions, operations));
}

}  // namespace

std::expected<std::string, std::string> read_macro_file_text(const std::string& path) {
    // The system would take the name only up to its first NUL and open another file.
    if (path.find('\0') != std::string::npos)
        return std::unexpected(std::string("file name contained an unexpected NUL byte"));

    // Not blocking: a named pipe without a writer reads as empty instead of holding the
    // sync lane until someone writes to it.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    // The constructor only stores the number, so errno still holds the reason open failed.
    if (fd.get() < 0) return std::unexpected(os_text(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(os_text(errno));
    // Opening a directory read-only succeeds, so it has to be refused here by its type.
    if (S_ISDIR(st.st_mode)) return std::unexpected(os_text(EISDIR));
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kMaxMacroFileBytes) return std::unexpected(too_large());

    std::string text;
    // Only a regular file's size foretells its content; for anything else the text grows as blocks
    // arrive.
    if (S_ISREG(st.st_mode)) text.reserve(static_cast<std::size_t>(st.st_size));
    // One byte past the limit at most, to tell a file that has grown since it was measured.
    constexpr std::size_t kMostTaken = kMaxMacroFileBytes + 1;
    std::array<char, 64 * 1024> block{};
    // With exactly 67108864 bytes taken, want shrinks to 1. If that read gives 0 the file is
    // accepted; if it gives a byte, the loop ends and the size check below refuses the file.
    while (text.size() < kMostTaken) {
        const std::size_t want = std::min(block.size(), kMostTaken - text.size());
        const ssize_t got = ::read(fd.get(), block.data(), want);
        if (got < 0) {
            // A signal interrupted the read before any data came, so it is simply tried again.
            if (errno == EINTR) continue;
            return std::unexpected(os_text(errno));
        }
        if (got == 0) break;
        text.append(block.data(), static_cast<std::size_t>(got));
    }
    if (text.size() > kMaxMacroFileBytes) return std::unexpected(too_large());
    // Checked on the whole text, because a multi-byte character may be split between two blocks.
    if (!core::is_valid_utf8(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
    return text;
}

std::expected<core::CommandResponse, core::AppError> execute_macro_file(const std::string& file_path,
                                                                        const SyncRunSetup& setup) {
    core::Logger::log(core::LogCategory::System, fmt::format("Executing macro file: {}", file_path));

    auto text = read_macro_file_text(file_path);
    if (!text)
        return std::unexpected(
            core::AppError::permission("read_macro_file", fmt::format("Cannot read file {}: {}", file_path, text.error())));
    auto file = read_macro_file(*text);
    if (!file) return std::unexpected(core::AppError::input_init(fmt::format("Invalid JSON format: {}", file.error())));
    // The run needs only the parsed actions, so the text's memory is given back before a run that
    // may last long. Clearing alone would keep the capacity.
    text->clear();
    text->shrink_to_fit();

    // No cancel token, no events, no stored macros: the run cannot be stopped, is seen by
    // nobody, and a macro reference in the file fails for want of macros to call.
    const core::ExecutionManager::RunScope counted =
        setup.executions != nullptr ? setup.executions->count_run() : core::ExecutionManager::RunScope();
    // Declared after the counted scope and so destroyed before it: keys and buttons go up while
    // the run still counts as running.
    HeldInputRelease release(setup.platform);
    RunContext context{setup.catalogue};
    context.platform = setup.platform;
    context.pacing = setup.pacing;
    // Taken before the move on the next line hands the list away.
    const std::size_t count = file->actions.size();
    RunResult run = run_actions(std::move(file->actions), context);
    // An error here concerns the whole run and goes up unchanged. A run that ended without success
    // is answered below through its message alone.
    if (!run) return std::unexpected(std::move(run.error()));
    if (run->success) return success(count, run->executed_actions);
    return std::unexpected(core::AppError::input_init(run->error_message.value_or("Execution failed")));
}

std::expected<core::CommandResponse, core::AppError> execute_macro_actions(const std::vector<MacroAction>& actions,
                                                                           const SyncRunSetup& setup) {
    core::Logger::log(core::LogCategory::System, fmt::format("Executing {} macro actions (sync)", actions.size()));

    const core::ExecutionManager::RunScope counted =
        setup.executions != nullptr ? setup.executions->count_run() : core::ExecutionManager::RunScope();
    HeldInputRelease release(setup.platform);
    RunContext context{setup.catalogue};
    context.platform = setup.platform;
    context.pacing = setup.pacing;
    Pacing& clock = context.clock();
    std::uint64_t operations = 0;
    for (const MacroAction& action : actions) {
        if (!action.is_enabled) continue;
        const std::uint32_t repetitions = action.repeat_count.value_or(1);
        if (repetitions == 0) continue;
        // The loop below does the repeating, so the catalogue gets the single-repeat form, built
        // once per action.
        const MacroAction single = single_repeat_action(action);
        // The counter is 64 bits wide because a 32-bit one would wrap at 4294967295 repetitions
        // and never pass the limit.
        for (std::uint64_t k = 1; k <= repetitions; ++k) {
            // The pause falls between repetitions only: three repetitions make two pauses.
            if (k >= 2) clock.pause(repeat_delay_ms(action.parameters));
            ActionResult result = setup.catalogue.dispatch(single, context);
            if (!result) {
                core::Logger::log(core::LogCategory::Error, fmt::format("Failed to execute action {}: {}",
                                                                        action.action_type, result.error().to_string()));
                return std::unexpected(std::move(result.error()));
            }
            ++operations;
        }
    }
    // The first number counts disabled and skipped actions too. Three actions, one disabled and
    // the others repeated 4 and 1 times, give "3 actions (5 total operations)".
    return success(actions.size(), operations);
}

}  // namespace velto::engine
