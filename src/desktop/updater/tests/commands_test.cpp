/*
 * Runs the check and install commands end to end against a local HTTPS server, a signing key made
 * for the test and an executable in a temporary folder. The fixture publishes a manifest and a
 * package and stores the settings that lead the updater to them; a restart is recorded in a list
 * instead of carried out. The tests then vary the manifest, the package, the settings or the
 * running count, and look at the error text, the executable, the pending update and the server's
 * request log.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "command_context.hpp"
#include "core/executions.hpp"
#include "desktop/updater/commands.hpp"
#include "https_server.hpp"
#include "read_file.hpp"
#include "signing.hpp"
#include "storage/settings.hpp"
#include "temp_dir.hpp"

namespace velto::desktop::updater {
namespace {

namespace fs = std::filesystem;

// The fixed seed gives the same bytes on each run, so a failure can be repeated. The bytes cover
// the whole range, zero included, so the package must be handled as binary and not as text.
std::string random_bytes(std::size_t n) {
    std::mt19937 gen(7);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(gen() & 0xff);
    return out;
}

// Members are built in the order they are declared and destroyed in reverse: temp comes first
// because the server, the context's data and the install folder live inside it.
class UpdateCommandsTest : public ::testing::Test {
protected:
    velto::test::TempDir temp;
    velto::test::HttpsServer server{temp};
    velto::test::TestContext tc{temp / "data"};
    test::SigningKey signer;
    const fs::path install_dir = temp / "install";
    const fs::path executable = install_dir / "velto";
    const std::string old_program = "#!/bin/sh\necho old\n";
    // 300 * 1024 is 307200 bytes, enough for the streamed download to report progress more than
    // once.
    const std::string package = random_bytes(300 * 1024);
    std::vector<fs::path> restarted;
    Installation installation;

    void SetUp() override {
        fs::create_directories(install_dir);
        std::ofstream(executable, std::ios::binary) << old_program;
        // Mode 0755, set explicitly so that it does not depend on the umask; the install test
        // expects the new file to have the same bits.
        fs::permissions(executable, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(server.root() / "downloads");
        fs::create_directories(server.root() / "pkg");
        std::ofstream(server.root() / "pkg/velto-0.4.0", std::ios::binary) << package;
        publish("/pkg/velto-0.4.0", signer.sign_package("0.4.0", package));
        set(kEndpointSetting, server.base() + "/downloads/latest.json");
        set(kCaFileSetting, server.ca().string());
        set(kPublicKeySetting, signer.configured());
        // Both callbacks capture the fixture, so an install acts on the file in the temporary
        // folder and never on the test program itself. The empty text from restart reports
        // success.
        installation.executable = [this] { return executable; };
        installation.restart = [this](const fs::path& exe) {
            restarted.push_back(exe);
            return std::string();
        };
        // Older than the published 0.4.0, so the default manifest counts as an update whatever
        // version this build has.
        installation.current_version = "0.3.0";
    }

    // A failed ASSERT here only leaves this helper; the test is marked as failed but goes on.
    void set(std::string_view key, const std::string& value) {
        ASSERT_TRUE(storage::settings::set_setting(tc.database, key, value));
    }
    // Overwrites the manifest, so the last call decides what the next check sees. The signature is
    // passed in separately from the version, which lets a test offer a pair that does not belong
    // together. The spaces and line break around the notes are there to be trimmed by the check.
    void publish(const std::string& path, const std::string& signature, const std::string& version = "0.4.0") {
        nlohmann::json manifest = {
            {"version", version},
            {"notes", "  Faster runs.\n"},
            {"date", "2026-03-01T12:00:00Z"},
            {"platforms", {{"linux-x86_64", {{"url", server.base() + path}, {"signature", signature}}}}}};
        // The temporary stream closes at the end of the statement, so the manifest is complete on
        // disk before a check asks for it.
        std::ofstream(server.root() / "downloads/latest.json") << manifest.dump();
    }
    auto check() { return check_for_update(tc.context, installation); }
    auto install() { return install_update(tc.context, installation); }

    std::vector<nlohmann::ordered_json> progress_events() const {
        std::vector<nlohmann::ordered_json> out;
        for (const auto& e : tc.app.events())
            if (e.event == "update-download-progress") out.push_back(e.payload);
        return out;
    }
    // The installed program is the old one, alone in its folder, still executable.
    void expect_untouched() const {
        EXPECT_EQ(velto::test::read_file(executable), old_program);
        // A partial download or a backup left beside the executable would raise the count above 1.
        EXPECT_EQ(std::distance(fs::directory_iterator(install_dir), fs::directory_iterator()), 1);
        EXPECT_TRUE(restarted.empty());
    }
};

// The full path: the check fills the pending slot, the install empties it, and the file, its mode,
// the restart call, the progress events and the requests are each compared with what was
// published.
TEST_F(UpdateCommandsTest, CheckThenInstallReplacesTheExecutableAndRestarts) {
    auto found = check();
    ASSERT_TRUE(found) << found.error().message;
    ASSERT_TRUE(*found);
    // Comparing the dumped text fixes the order of the keys as well as their values, and shows the
    // notes trimmed.
    EXPECT_EQ(found->value().dump(),
              R"({"version":"0.4.0","currentVersion":"0.3.0","notes":"Faster runs.","date":"2026-03-01T12:00:00Z"})");
    EXPECT_TRUE(tc.pending_update.has_pending());

    auto installed = install();
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_EQ(velto::test::read_file(executable), package);
    EXPECT_EQ(fs::status(executable).permissions() & fs::perms::all, fs::perms::owner_all | fs::perms::group_read |
                                                                         fs::perms::group_exec | fs::perms::others_read |
                                                                         fs::perms::others_exec);
    EXPECT_EQ(std::distance(fs::directory_iterator(install_dir), fs::directory_iterator()), 1) << "no file left over";
    EXPECT_EQ(restarted, std::vector<fs::path>{executable});
    EXPECT_FALSE(tc.pending_update.has_pending());

    const auto events = progress_events();
    ASSERT_FALSE(events.empty());
    std::uint64_t last = 0;
    for (const auto& e : events) {
        // The first 14 characters are the opening brace, the quoted key (12) and the colon, so
        // this checks that downloaded is written first.
        EXPECT_EQ(e.dump().substr(0, 14), R"({"downloaded":)") << e.dump();
        // Strictly greater, starting from 0: an event for zero bytes or a repeated count would
        // fail.
        EXPECT_GT(e["downloaded"].get<std::uint64_t>(), last);
        last = e["downloaded"].get<std::uint64_t>();
        EXPECT_EQ(e["total"], package.size());
    }
    EXPECT_EQ(last, package.size());
    // One request for each file, in this order: the check reads the manifest alone, and the
    // install does not read it again.
    EXPECT_EQ(server.requests(), "/downloads/latest.json\n/pkg/velto-0.4.0\n");
}

// The server sends files under /stream without a length, so the total stays null from the first
// event to the last, yet the final count must still equal the package size.
TEST_F(UpdateCommandsTest, WithoutContentLengthTheTotalIsNull) {
    publish("/stream/pkg/velto-0.4.0", signer.sign_package("0.4.0", package));
    ASSERT_TRUE(check());
    auto installed = install();
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_EQ(velto::test::read_file(executable), package);
    const auto events = progress_events();
    ASSERT_GT(events.size(), 1u);
    for (const auto& e : events) EXPECT_TRUE(e["total"].is_null()) << e.dump();
    EXPECT_EQ(events.back()["downloaded"], package.size());
}

// Each case breaks one link between package, signature, version, platform and key. The check
// succeeds in all of them, because the signature is only tested against the package at install.
TEST_F(UpdateCommandsTest, ABadSignatureOrPackageLeavesTheProgramUntouched) {
    test::SigningKey stranger;
    std::string flipped = package;
    // Flips a single bit of byte 153600, in the middle. The size is unchanged, so only the
    // signature can tell the two packages apart.
    flipped[package.size() / 2] ^= 0x20;
    std::ofstream(server.root() / "pkg/flipped", std::ios::binary) << flipped;
    struct Case {
        const char* name;
        std::string path;
        std::string signature;
        std::string message;
    };
    const std::string prefix = "Update install failed: ";
    const Case cases[] = {
        {"a flipped byte", "/pkg/flipped", signer.sign_package("0.4.0", package),
         prefix + "the package signature does not match the public key"},
        {"another key", "/pkg/velto-0.4.0", stranger.sign_package("0.4.0", package),
         prefix + "the package signature does not match the public key"},
        {"a signature that is not one", "/pkg/velto-0.4.0", "bm90IGEgc2lnbmF0dXJl",
         prefix + "the package signature is not a Base64 Ed25519 signature"},
        {"a missing package", "/pkg/none", signer.sign_package("0.4.0", package),
         prefix + "Download request failed with status: 404"},
        // What the publisher signed for another version cannot pass for this one.
        {"the signature of version 0.3.5", "/pkg/velto-0.4.0", signer.sign_package("0.3.5", package),
         prefix + "the package signature does not match the public key"},
        {"the signature of another platform", "/pkg/velto-0.4.0", signer.sign_package("0.4.0", package, "windows-x86_64"),
         prefix + "the package signature does not match the public key"},
        {"a signature of the bare package bytes", "/pkg/velto-0.4.0", signer.sign(package),
         prefix + "the package signature does not match the public key"},
    };
    for (const Case& c : cases) {
        // Each case needs its own check, since the install before it took the pending update and
        // failed without putting it back.
        publish(c.path, c.signature);
        ASSERT_TRUE(check()) << c.name;
        auto installed = install();
        ASSERT_FALSE(installed) << c.name;
        EXPECT_EQ(installed.error().category, core::ErrorCategory::SystemError) << c.name;
        EXPECT_EQ(installed.error().message, c.message) << c.name;
        // The restart list is never cleared between cases, so a restart in an earlier case would
        // show here too.
        expect_untouched();
    }
}

// Whoever serves the manifest re-offers the package signed for 0.2.0 as version 0.4.0.
TEST_F(UpdateCommandsTest, AnOlderSignedPackageOfferedAsNewerIsRefused) {
    const std::string older = "#!/bin/sh\necho 0.2.0, with a known flaw\n";
    std::ofstream(server.root() / "pkg/velto-0.2.0", std::ios::binary) << older;
    // The signature is genuine but made for 0.2.0, while the manifest says 0.4.0. The version is
    // part of what is signed, so the two do not match.
    publish("/pkg/velto-0.2.0", signer.sign_package("0.2.0", older), "0.4.0");
    auto found = check();
    ASSERT_TRUE(found) << found.error().message;
    // The check goes by the manifest's version, 0.4.0 against 0.3.0, and so offers it; the refusal
    // comes at install.
    ASSERT_TRUE(*found);
    auto installed = install();
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message, "Update install failed: the package signature does not match the public key");
    expect_untouched();
}

TEST_F(UpdateCommandsTest, PlainHttpIsRefusedWithoutARequest) {
    std::string endpoint = server.base() + "/downloads/latest.json";
    // Replaces the five characters of "https" with "http" and leaves the rest of the address as it
    // was.
    endpoint.replace(0, 5, "http");
    set(kEndpointSetting, endpoint);
    auto found = check();
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().message, "Update setup failed: the update endpoint is not an HTTPS address: " + endpoint);
    EXPECT_EQ(found.error().category, core::ErrorCategory::SystemError);
    // The endpoint is refused while the updater is set up, before a connection is made.
    EXPECT_EQ(server.requests(), "");

    // A package offered over plain HTTP is refused with the manifest, so it is never asked for.
    set(kEndpointSetting, server.base() + "/downloads/latest.json");
    // Written by hand because publish() puts the server's HTTPS base in front of each path.
    nlohmann::json manifest = {
        {"version", "0.4.0"},
        {"platforms",
         {{"linux-x86_64", {{"url", "http://127.0.0.1:1/pkg"}, {"signature", signer.sign_package("0.4.0", package)}}}}}};
    std::ofstream(server.root() / "downloads/latest.json") << manifest.dump();
    found = check();
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().message,
              "Update check failed: the update manifest is malformed: the package address is missing or not HTTPS");
    EXPECT_EQ(server.requests(), "/downloads/latest.json\n");
}

// Separates two outcomes that both bring no new update: a failed check leaves the slot alone,
// while a successful one that finds nothing newer clears it.
TEST_F(UpdateCommandsTest, AFailedCheckKeepsWhatWasFoundAndNoUpdateEmptiesIt) {
    ASSERT_TRUE(check());
    std::ofstream(server.root() / "downloads/latest.json") << R"({"version": "0.5.0", "platforms": {}})";
    auto malformed = check();
    ASSERT_FALSE(malformed);
    EXPECT_EQ(malformed.error().message,
              "Update check failed: the update manifest is malformed: it offers no package for linux-x86_64");
    EXPECT_TRUE(tc.pending_update.has_pending());

    // The running version is 0.3.0, so these are the equal and the older case. Both are successful
    // checks with an empty result, not errors.
    for (const char* version : {"0.3.0", "0.2.9"}) {
        publish("/pkg/velto-0.4.0", signer.sign_package(version, package), version);
        auto none = check();
        ASSERT_TRUE(none) << none.error().message;
        EXPECT_FALSE(*none) << version;
        EXPECT_FALSE(tc.pending_update.has_pending());
    }
    auto installed = install();
    ASSERT_FALSE(installed);
    // An empty slot is a matter of the call, not of the update, so the message has no "Update
    // install failed" prefix and the category differs.
    EXPECT_EQ(installed.error().message, "No update is waiting to be installed");
    EXPECT_EQ(installed.error().category, core::ErrorCategory::InvalidParameters);
    expect_untouched();
}

TEST_F(UpdateCommandsTest, UnreachableOrUntrustedEndpointsFailTheCheck) {
    set(kCaFileSetting, "");  // the system's authorities do not know the test one
    auto untrusted = check();
    ASSERT_FALSE(untrusted);
    // The rest of the text comes from the TLS layer, so only the prefix and the word "certificate"
    // are relied on.
    EXPECT_TRUE(untrusted.error().message.starts_with("Update check failed: ")) << untrusted.error().message;
    EXPECT_NE(untrusted.error().message.find("certificate"), std::string::npos) << untrusted.error().message;

    set(kCaFileSetting, server.ca().string());
    set(kEndpointSetting, server.base() + "/downloads/missing.json");
    auto missing = check();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "Update check failed: Manifest request failed with status: 404");

    set(kPublicKeySetting, "not a key");
    // The endpoint still points at the missing manifest, but the error is about the key: setup
    // fails before the check can ask for anything.
    auto setup = check();
    ASSERT_FALSE(setup);
    EXPECT_EQ(setup.error().message, "Update setup failed: the public key is not Base64 text");
}

// Covers both ways a run is counted: one started with an id and a name, and one held only by a
// scope. Each ends with its block, so the last install finds nothing running.
TEST_F(UpdateCommandsTest, AnyRunInProgressRefusesTheInstallAndKeepsTheUpdate) {
    ASSERT_TRUE(check());
    {
        auto tracked = tc.executions.start("exec-1", "macro-1", "Tracked");
        auto refused = install();
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), core::CommandError(core::ErrorCategory::InvalidParameters, "executions_running"));
    }
    {
        core::ExecutionManager::RunScope untracked = tc.executions.count_run();
        auto refused = install();
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), core::CommandError(core::ErrorCategory::InvalidParameters, "executions_running"));
    }
    EXPECT_TRUE(progress_events().empty());
    // Only the manifest was fetched, so both refusals came before the download and left the update
    // in the slot for the install below.
    EXPECT_EQ(server.requests(), "/downloads/latest.json\n");
    expect_untouched();
    ASSERT_TRUE(tc.pending_update.has_pending());
    auto installed = install();
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_EQ(velto::test::read_file(executable), package);
}

// Aims at the second count of runs, after the download: the first one must see no run and the
// second must see one.
TEST_F(UpdateCommandsTest, ARunStartedDuringTheDownloadRefusesTheReplacement) {
    publish("/hold/pkg/velto-0.4.0", signer.sign_package("0.4.0", package));
    ASSERT_TRUE(check());
    // Declared outside the thread so that the run outlasts it and ends only at the reset below.
    std::optional<core::ExecutionManager::RunScope> run;
    std::thread starter([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The first progress event shows that install() is past its first count. The deadline
        // keeps the test from hanging if no event ever comes.
        while (progress_events().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The run is counted before the held package is released. In the other order the download
        // could finish, and the executable be replaced, before the run shows.
        run = tc.executions.count_run();
        std::ofstream(server.release()) << "go";
    });
    auto refused = install();
    // Joined before the first ASSERT, because leaving the test with a joinable thread would end
    // the whole program.
    starter.join();
    ASSERT_FALSE(progress_events().empty());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), core::CommandError(core::ErrorCategory::InvalidParameters, "executions_running"));
    expect_untouched();
    EXPECT_TRUE(tc.pending_update.has_pending()) << "the update waits for the run to end";
    run.reset();
    auto installed = install();  // the kept update, once the run has ended
    ASSERT_TRUE(installed) << installed.error().message;
    EXPECT_EQ(velto::test::read_file(executable), package);
}

// Calls the commands by name as the dispatcher does, which checks the registration and the JSON
// form of both the answer and the error.
TEST_F(UpdateCommandsTest, TheCommandsAnswerThroughTheTable) {
    dispatch::CommandSet commands;
    register_app_update_commands(commands, installation);
    const dispatch::Entry* checker = commands.find("check_for_update");
    const dispatch::Entry* installer = commands.find("install_update");
    ASSERT_TRUE(checker && installer);
    auto found = checker->call(nlohmann::json::object(), tc.context);
    ASSERT_TRUE(found) << found.error().dump();
    EXPECT_EQ((*found)["version"], "0.4.0");
    // Held until the test ends, so the installer sees a run in progress and no download starts.
    auto guard = tc.executions.count_run();
    auto refused = installer->call(nlohmann::json::object(), tc.context);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().dump(), R"({"category":"invalid_parameters","message":"executions_running"})");
}

}  // namespace
}  // namespace velto::desktop::updater
