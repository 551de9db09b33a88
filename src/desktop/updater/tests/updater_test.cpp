/*
 * Checks the updater's pure steps directly: version parsing and order, key and signature checks,
 * restart arguments, process replacement and manifest reading. Nothing here touches the network.
 * Signatures are made at run time by test::SigningKey, which builds the signed statement on its
 * own, so an accepted package also shows that both sides agree on its layout. Refusals are
 * compared by their error text, so rewording a message in the updater breaks these tests.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "desktop/updater/updater.hpp"
#include "signing.hpp"

namespace velto::desktop::updater {
namespace {

// Parses both texts and compares them. A parse failure is reported here and also gives 99, which
// is outside the range -1 to 1, so the caller's expectation fails too instead of matching by
// chance.
int compare(const char* a, const char* b) {
    auto x = parse_version(a);
    auto y = parse_version(b);
    EXPECT_TRUE(x) << a;
    EXPECT_TRUE(y) << b;
    if (!x || !y) return 99;
    return compare_versions(*x, *y);
}

TEST(VersionTest, OrderFollowsSemanticVersioning) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // The pairs differ where a plain text comparison would go wrong: "beta.11" sorts before
    // "beta.2" as text, but 2 is less than 11 as a number. "alpha" against "alpha.1" covers a
    // common prefix, where the longer list ranks higher.
    const Case cases[] = {
        {"0.3.0", "0.3.0", 0},
        {"0.3.1", "0.3.0", 1},
        {"0.10.0", "0.9.9", 1},  // numbers, not text
        {"1.0.0", "0.99.99", 1},
        {"2.0.0", "10.0.0", -1},
        {"1.0.0-rc.1", "1.0.0", -1},  // a pre-release comes before its release
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
        {"1.0.0-beta.2", "1.0.0-beta.11", -1},
        {"1.0.0-rc.1", "1.0.0-beta", 1},
        {"1.0.0+build.5", "1.0.0", 0},  // build metadata takes no part
        {"v1.2.3", "1.2.3", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compare(c.a, c.b), c.order) << c.a << " vs " << c.b;
        // The swapped pair must give the negated result, which catches a rule applied to only one
        // of the two sides.
        EXPECT_EQ(compare(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

// Each text breaks one of the parser's rules. "-1.2.3" is read as an empty core with the
// pre-release "1.2.3", so it fails for lacking three core parts. 18446744073709551616 is 2^64, one
// more than a 64-bit unsigned number can hold.
TEST(VersionTest, MalformedVersionsAreRefused) {
    for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3+", "1..3", "-1.2.3",
                             "1.2.3-a b", "18446744073709551616.0.0"}) {
        auto v = parse_version(text);
        EXPECT_FALSE(v) << "\"" << text << "\"";
        if (!v) {
            EXPECT_NE(v.error().find("is not a version"), std::string::npos) << v.error();
        }
    }
}

// Two fresh key pairs show that a valid signature is bound to both the bytes and the key: changing
// either one alone must lead to the same refusal.
TEST(SignatureTest, OnlyTheRightKeyOverTheSameBytesVerifies) {
    test::SigningKey signer, other;
    auto key = decode_public_key(signer.configured());
    ASSERT_TRUE(key) << key.error();
    auto wrong = decode_public_key(other.configured());
    ASSERT_TRUE(wrong) << wrong.error();
    const std::string bytes(70000, 'x');
    const std::string signature = signer.sign(bytes);
    EXPECT_TRUE(verify_signature(bytes, signature, *key));
    std::string flipped = bytes;
    // A single changed bit in 70000 bytes must be enough to refuse the data.
    flipped[12345] ^= 0x01;
    const std::pair<const std::string*, const PublicKey*> refusals[] = {{&flipped, &*key}, {&bytes, &*wrong}};
    for (auto [data, with] : refusals) {
        auto refused = verify_signature(*data, signature, *with);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), "the package signature does not match the public key");
    }
    // These fail before the cryptographic check, so they get a different message. "short" is valid
    // Base64 but decodes to 5 bytes, not the 64 of a signature.
    for (const std::string& bad : {std::string("not base64!"), std::string(""), test::base64("short")}) {
        auto refused = verify_signature(bytes, bad, *key);
        ASSERT_FALSE(refused) << bad;
        EXPECT_EQ(refused.error(), "the package signature is not a Base64 Ed25519 signature");
    }
}

TEST(SignatureTest, ThePackageHoldsOnlyForItsSignedVersionWhenThatIsNewer) {
    test::SigningKey signer;
    auto key = decode_public_key(signer.configured());
    ASSERT_TRUE(key) << key.error();
    const std::string package(5000, 'p');
    // The expected text is written out in full, with the well-known SHA-256 of "abc", so a change
    // in wording, line order or the final newline shows up here. Such a change would make
    // signatures over the old layout fail.
    EXPECT_EQ(signed_statement("0.4.0", "abc"),
              "Velto update\nversion: 0.4.0\nplatform: linux-x86_64\n"
              "sha256: ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");
    struct Case {
        std::string signed_version;
        std::string offered_version;
        std::string current;
        std::string error;  // empty: it holds
    };
    // In the third case the statement is rebuilt with 0.5.0 while the signature covers 0.4.0, so
    // the signature check fails before any version is compared. The last three carry good
    // signatures and are refused only because the version is equal or older, including a
    // pre-release of the installed release.
    const Case cases[] = {
        {"0.4.0", "0.4.0", "0.3.0", ""},
        {"1.0.0-rc.1", "1.0.0-rc.1", "0.9.9", ""},
        {"0.4.0", "0.5.0", "0.3.0", "the package signature does not match the public key"},
        {"0.3.0", "0.3.0", "0.3.0", "the signed version 0.3.0 is not newer than the installed version 0.3.0"},
        {"0.2.0", "0.2.0", "0.3.0", "the signed version 0.2.0 is not newer than the installed version 0.3.0"},
        {"1.0.0-rc.1", "1.0.0-rc.1", "1.0.0", "the signed version 1.0.0-rc.1 is not newer than the installed version 1.0.0"},
    };
    for (const Case& c : cases) {
        auto verdict =
            verify_package(c.offered_version, package, signer.sign_package(c.signed_version, package), *key, c.current);
        if (c.error.empty()) {
            EXPECT_TRUE(verdict) << c.signed_version << ": " << verdict.error();
        } else {
            ASSERT_FALSE(verdict) << c.signed_version;
            EXPECT_EQ(verdict.error(), c.error);
        }
    }
    // The version is right and newer, but one changed bit in the package gives another digest and
    // so another statement.
    std::string other = package;
    other[10] ^= 1;
    auto changed = verify_package("0.4.0", other, signer.sign_package("0.4.0", package), *key, "0.3.0");
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error(), "the package signature does not match the public key");
}

TEST(SignatureTest, TheBuiltInKeyIsAKeyFileAndBadKeysAreRefused) {
    EXPECT_EQ(kDefaultPublicKey.size(), 152u);
    EXPECT_TRUE(decode_public_key(kDefaultPublicKey)) << decode_public_key(kDefaultPublicKey).error();
    struct Case {
        std::string configured;
        const char* error;
    };
    // Each entry gets one stage further than the one before: outer Base64, the two-line form, the
    // length of the decoded key (10 + 30 = 40 bytes instead of 42), and last the "Ed" prefix on
    // data of the right length.
    const Case cases[] = {
        {"%%%", "the public key is not Base64 text"},
        {test::base64("just one line"), "the public key is not a key file (a comment line, then the key)"},
        {test::base64("untrusted comment: x\n" + test::base64(std::string("Ed12345678") + std::string(30, 'k')) + "\n"),
         "the public key is not an Ed25519 key"},  // 2 bytes short
        {test::base64("untrusted comment: x\n" + test::base64(std::string("Xx12345678") + std::string(32, 'k')) + "\n"),
         "the public key is not an Ed25519 key"},
    };
    for (const Case& c : cases) {
        auto key = decode_public_key(c.configured);
        ASSERT_FALSE(key) << c.configured;
        EXPECT_EQ(key.error(), c.error);
    }
}

TEST(RestartTest, TheNewVersionStartsWithoutTheDesktopLaunch) {
    using Args = std::vector<std::string>;
    // "--run-macro" takes the argument after it along, so "m 1" goes too. In the third case it
    // stands last with nothing after it, which must not read past the end.
    const std::pair<Args, Args> cases[] = {
        {{"/opt/velto/velto", "--minimized"}, {"/opt/velto/velto", "--minimized"}},
        {{"velto", "--run-macro", "m 1", "--show-overlay", "--minimized"}, {"velto", "--minimized"}},
        {{"velto", "--minimized", "--run-macro"}, {"velto", "--minimized"}},
        {{"--run-macro", "x"}, {"--run-macro", "x"}},  // the program's own name is kept whatever it is
    };
    for (const auto& [given, kept] : cases) EXPECT_EQ(restart_arguments(given), kept);
}

// Success replaces the calling process, so the call has to run in a forked child while the test
// process waits for its exit status.
TEST(RestartTest, TheProcessBecomesTheNewExecutableWithTheArgumentsGiven) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // After "-c" and the script, the shell takes "sh" as $0 and the rest as positional
        // arguments, so $# is 2. If "b c" were split at its space, the status would be 3. Status
        // 100 means that the call returned, and _exit keeps the child from running the test
        // program's exit handlers.
        const std::string failure = restart_as("/bin/sh", {"sh", "-c", "exit $#", "sh", "a", "b c"});
        (void)failure;
        ::_exit(100);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << "the shell ran with its two arguments";

    // A failed start leaves the process as it was, so this one can run in the test process itself
    // and return its message.
    EXPECT_NE(restart_as("/nonexistent/velto", {"velto"}).find("cannot start /nonexistent/velto"), std::string::npos);
}

// The notes carry outer spaces and a line break so that trimming is visible, and the Windows entry
// must not be picked in place of the Linux one.
constexpr const char* kGood = R"({"version": "0.4.0", "notes": "  Faster runs\n", "date": "2026-03-01T12:00:00Z",
  "platforms": {"linux-x86_64": {"url": "https://example.test/velto-0.4.0", "signature": "c2ln"},
                "windows-x86_64": {"url": "https://example.test/velto.msi", "signature": "c2ln"}}})";

TEST(ManifestTest, ANewerVersionIsDescribedForThePage) {
    auto read = read_manifest(kGood, "0.3.0");
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(*read);
    // The dumped text fixes the order of the keys as well as their values.
    EXPECT_EQ((*read)->describe().dump(),
              R"({"version":"0.4.0","currentVersion":"0.3.0","notes":"Faster runs","date":"2026-03-01T12:00:00Z"})");
    EXPECT_EQ((*read)->url, "https://example.test/velto-0.4.0");
    // The update must survive the trip through JSON with its signature, which describe() leaves
    // out and which is therefore checked separately.
    auto again = Update::from_json((*read)->to_json());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->describe(), (*read)->describe());
    EXPECT_EQ(again->signature, "c2ln");

    // Notes of nothing but whitespace count as no notes, and both they and a missing date are
    // shown as null.
    auto bare = read_manifest(
        R"({"version":"1.0.0","notes":" \t\n ","platforms":{"linux-x86_64":{"url":"https://e.test/v","signature":"c2ln"}}})",
        "0.3.0");
    ASSERT_TRUE(bare && *bare) << (bare ? "no update" : bare.error());
    EXPECT_EQ((*bare)->describe().dump(), R"({"version":"1.0.0","currentVersion":"0.3.0","notes":null,"date":null})");
}

// No update is a success holding an empty optional, not an error. "0.4.0+local" equals the offered
// 0.4.0 because build metadata is dropped before comparing.
TEST(ManifestTest, AnOlderOrEqualVersionIsNoUpdate) {
    for (const char* current : {"0.4.0", "0.4.1", "1.0.0", "0.4.0+local"}) {
        auto read = read_manifest(kGood, current);
        ASSERT_TRUE(read) << read.error();
        EXPECT_FALSE(*read) << current;
    }
}

TEST(ManifestTest, MalformedOrUnsignedManifestsAreRefused) {
    const std::string pkg = R"("platforms":{"linux-x86_64":{"url":"https://e.test/v","signature":"c2ln"}})";
    struct Case {
        std::string text;
        const char* error;
    };
    // The entries break one thing at a time, with the rest valid as far as the reader gets. The
    // 600 nested brackets are balanced, but only the common prefix is expected for them, so the
    // test does not fix which check turns them away.
    const Case cases[] = {
        {"<html>moved</html>", "the update manifest is malformed: "},
        {"[1, 2]", "it is not a JSON object"},
        {"{" + pkg + "}", "\"version\" is missing or not text"},
        {R"({"version": 4, )" + pkg + "}", "\"version\" is missing or not text"},
        {R"({"version": "four", )" + pkg + "}", "\"four\" is not a version"},
        {R"({"version": "1.0.0", "notes": 5, )" + pkg + "}", "\"notes\" is not text"},
        {R"({"version": "1.0.0", "date": "yesterday", )" + pkg + "}", "\"date\" is not an RFC 3339 date and time"},
        {R"({"version": "1.0.0"})", "\"platforms\" is missing or not an object"},
        {R"({"version": "1.0.0", "platforms": {"darwin-aarch64": {}}})", "it offers no package for linux-x86_64"},
        {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "http://e.test/v", "signature": "c2ln"}}})",
         "the package address is missing or not HTTPS"},
        {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "https://e.test/v"}}})", "the package is not signed"},
        {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "https://e.test/v", "signature": "  "}}})",
         "the package is not signed"},
        {std::string(600, '[') + std::string(600, ']'), "the update manifest is malformed: "},
    };
    for (const Case& c : cases) {
        auto read = read_manifest(c.text, "0.3.0");
        ASSERT_FALSE(read) << c.text;
        EXPECT_TRUE(read.error().starts_with("the update manifest is malformed: ")) << read.error();
        EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
    }
}

}  // namespace
}  // namespace velto::desktop::updater
