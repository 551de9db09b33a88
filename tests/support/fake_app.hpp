/*
 * Emits from several threads append to one list under a mutex, in the order they take the lock,
 * and a test reads them back as a snapshot. A switch makes both kinds of emit fail instead. The
 * folder is fixed at construction, so it is read without the lock.
 */
#pragma once
// An App for unit tests: records emitted events, runs UI work inline, and uses a
// temporary application-data folder (or none, to test the unresolved case).

#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/app.hpp"

namespace velto::test {

struct EmittedEvent {
    std::string target;  // empty for emit to every view
    std::string event;
    nlohmann::ordered_json payload;
};

class FakeApp : public core::App {
public:
    explicit FakeApp(std::optional<std::filesystem::path> data_dir = std::nullopt) : data_dir_(std::move(data_dir)) {}

    std::expected<void, std::string> emit(std::string_view event, const nlohmann::ordered_json& payload) override {
        std::lock_guard lock(mutex_);
        // Returns before the append, so a failed emit leaves no record.
        if (fail_emit_) return std::unexpected(std::string("emit failed"));
        events_.push_back({"", std::string(event), payload});
        return {};
    }
    std::expected<void, std::string> emit_to(std::string_view label, std::string_view event,
                                             const nlohmann::ordered_json& payload) override {
        std::lock_guard lock(mutex_);
        if (fail_emit_) return std::unexpected(std::string("emit failed"));
        // An empty label would be recorded exactly like an emit to every view.
        events_.push_back({std::string(label), std::string(event), payload});
        return {};
    }
    std::expected<std::filesystem::path, std::string> app_data_dir() const override {
        if (!data_dir_) return std::unexpected(std::string("no application-data folder"));
        return *data_dir_;
    }
    // Runs on the caller's thread with the mutex free, so fn may itself emit.
    void run_on_ui(const std::function<void()>& fn) override { fn(); }
    // Throwing meets noreturn while letting a test catch the call: exit(3) throws "exit 3".
    [[noreturn]] void exit(int code) override { throw std::runtime_error("exit " + std::to_string(code)); }

    // A copy, so later emits do not change what the caller holds.
    std::vector<EmittedEvent> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    void set_fail_emit(bool f) {
        std::lock_guard lock(mutex_);
        fail_emit_ = f;
    }

private:
    std::optional<std::filesystem::path> data_dir_;
    // Mutable so that the const events() can lock it.
    mutable std::mutex mutex_;
    std::vector<EmittedEvent> events_;
    bool fail_emit_ = false;
};

}  // namespace velto::test
