/*
 * Runs execute_system_command against an in-memory login manager and checks which actions it asks
 * for, how it repeats them and how it words success and failure. PowerTest replaces the pause
 * between repetitions by an entry in `sequence`, so nothing really waits. PowerSequenceTest also
 * swaps in a fake that writes its actions to the same list, which makes the order of actions and
 * pauses visible. In the plain fixture the actions are found in the fake's own call list, and
 * `sequence` holds pauses alone.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_platform.hpp"
#include "system/power/power.hpp"

namespace velto::system::power {
namespace {

using platform::PowerAction;
using platform::PowerFailure;
using Strings = std::vector<std::string>;

class PowerTest : public ::testing::Test {
protected:
    // Declared before `hands`, which is built from this platform's address.
    platform::fake::FakePlatform fake;
    Strings sequence;  // the login manager's calls and the pauses, in order
    // The callback captures the fixture and writes the requested milliseconds down, for example
    // "sleep 100", where the program would wait.
    PowerHands hands =
        hands_of(&fake.platform, [this](std::uint32_t ms) { sequence.push_back("sleep " + std::to_string(ms)); });

    std::expected<core::CommandResponse, core::AppError> run(std::string category, std::uint32_t repeat) {
        return execute_system_command({std::move(category), repeat}, hands);
    }
};

// A power fake that writes its calls into the test's sequence, so pauses fall between them.
class SequencedPower : public platform::fake::FakePower {
public:
    // Keeps a reference, not a copy. In the fixture below the list is destroyed before the
    // platform that owns this object, so a destructor added here must not touch it.
    explicit SequencedPower(Strings& sequence) : sequence_(sequence) {}
    // The base class acts first, so its refusals and its own record keep working. The action is
    // put into the sequence whether or not it was refused.
    std::expected<void, PowerFailure> perform(PowerAction action) override {
        auto r = FakePower::perform(action);
        sequence_.push_back(platform::fake::power_action_name(action));
        return r;
    }

private:
    Strings& sequence_;
};

class PowerSequenceTest : public PowerTest {
protected:
    // `hands` was filled while the platform still held its first power object, and the assignment
    // destroys that one. The pointer must therefore be set again after the swap, or it would
    // dangle.
    PowerSequenceTest() {
        fake.platform.power = std::make_unique<SequencedPower>(sequence);
        hands.power = fake.platform.power.get();
    }
};

// Pauses fall between performances and not after the last, so a count of n gives n actions and n -
// 1 pauses: "lock" with 3 makes three locks and two pauses of 100. Suspend and hibernate ignore
// the count, even when it is 0.
TEST_F(PowerSequenceTest, EachCategoryAsksTheLoginManagerForItsActionAsOftenAsTold) {
    struct Case {
        std::string category;
        std::uint32_t repeat;
        Strings sequence;
    };
    // The last case succeeds although "reboot" is not a known category: with a count of 0 no
    // performance takes place, and the category is checked only when one does.
    const std::vector<Case> cases = {
        {"lock", 3, {"lock session", "sleep 100", "lock session", "sleep 100", "lock session"}},
        {"logout", 1, {"end session"}},
        {"restart", 2, {"reboot", "sleep 100", "reboot"}},
        {"shutdown", 1, {"power off"}},
        // Sleeping and hibernating happen once, whatever the count says.
        {"hibernate", 5, {"hibernate"}},
        {"sleepAction", 3, {"suspend"}},
        {"hibernate", 0, {"hibernate"}},
        // Nothing to do: the answer comes at once.
        {"shutdown", 0, {}},
        {"reboot", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category + " x" + std::to_string(c.repeat));
        // The cases share one fixture, so the previous case's entries have to go first.
        sequence.clear();
        auto r = run(c.category, c.repeat);
        ASSERT_TRUE(r) << r.error().to_string();
        EXPECT_EQ(sequence, c.sequence);
        EXPECT_EQ(r->message, "System command '" + c.category + "' executed successfully on Linux");
        EXPECT_EQ(r->action, core::ActionType::SystemCommand);
        EXPECT_FALSE(r->metadata);
        EXPECT_TRUE(r->success);
    }
}

TEST_F(PowerTest, CategoriesOutsideTheTableAreRefusedAtTheirFirstPerformance) {
    // Near misses on purpose. "Lock" and "Shutdown" show that case matters, "reboot" is the name
    // of the action and not of its category "restart", and "sleep" is refused although the error
    // text of "sleepAction" uses that word.
    for (const char* category : {"reboot", "Lock", "sleep", "", "Shutdown"}) {
        SCOPED_TRACE(category);
        auto r = run(category, 1);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_string(), std::string("Input Error: Invalid parameter 'category' with value '") + category +
                                             "': Unsupported system command");
    }
    // The refusal comes before anything happens: no action was asked for and no pause was taken.
    EXPECT_TRUE(fake.power().calls().empty());
    EXPECT_TRUE(sequence.empty());
}

// One error, three forms. "lock" gives the message with the error's name in brackets; "logout",
// "restart" and "shutdown" print name and message as a structure; "hibernate" and "sleepAction"
// drop the cause altogether. The last one also calls itself 'sleep' in the text.
TEST_F(PowerTest, RefusalsCarryTheLoginManagersErrorInTheCategorysForm) {
    const PowerFailure denied{"org.freedesktop.DBus.Error.AccessDenied", "Permission denied"};
    struct Case {
        std::string category;
        PowerAction action;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"lock", PowerAction::LockSession,
         "System Error: Failed to execute system command 'lock': Failed to lock workstation: Permission denied "
         "(org.freedesktop.DBus.Error.AccessDenied)"},
        {"logout", PowerAction::EndSession,
         "System Error: Failed to execute system command 'logout': Failed to execute logout: Error { name: "
         "\"org.freedesktop.DBus.Error.AccessDenied\", message: \"Permission denied\" }"},
        {"restart", PowerAction::Reboot,
         "System Error: Failed to execute system command 'restart': Failed to execute restart: Error { name: "
         "\"org.freedesktop.DBus.Error.AccessDenied\", message: \"Permission denied\" }"},
        {"shutdown", PowerAction::PowerOff,
         "System Error: Failed to execute system command 'shutdown': Failed to execute shutdown: Error { name: "
         "\"org.freedesktop.DBus.Error.AccessDenied\", message: \"Permission denied\" }"},
        {"hibernate", PowerAction::Hibernate,
         "System Error: Failed to execute system command 'hibernate': Failed to execute hibernate"},
        {"sleepAction", PowerAction::Suspend,
         "System Error: Failed to execute system command 'sleep': Failed to execute sleep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        // A platform of its own for each case, so a refusal set for one action cannot affect the
        // next.
        platform::fake::FakePlatform local;
        local.power().refuse(c.action, denied);
        auto r = execute_system_command({c.category, 1}, hands_of(&local.platform, [](std::uint32_t) {}));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().to_string(), c.text);
    }
}

TEST_F(PowerTest, TheFirstFailureEndsTheRepetitionsAndKeepsWhatWasDone) {
    // The last argument lets two calls through before the refusal starts. Of the five locks asked
    // for, two succeed, each followed by a pause, and the third fails and ends the loop. The fake
    // does not list the refused call, hence two entries in both lists.
    fake.power().refuse(PowerAction::LockSession, {"", "The bus went away"}, 2);
    auto r = run("lock", 5);
    ASSERT_FALSE(r);
    // The failure has an empty name, so the brackets that would hold it are left out.
    EXPECT_EQ(r.error().to_string(),
              "System Error: Failed to execute system command 'lock': Failed to lock workstation: The bus went away");
    EXPECT_EQ(fake.power().calls(), (Strings{"lock session", "lock session"}));
    EXPECT_EQ(sequence, (Strings{"sleep 100", "sleep 100"}));
}

TEST_F(PowerTest, WithoutALoginManagerTheActionFails) {
    // Default hands carry no login manager. The command must report that as a failure in the usual
    // form and not reach through a null pointer.
    PowerHands none;
    auto r = execute_system_command({"lock", 1}, none);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(),
              "System Error: Failed to execute system command 'lock': Failed to lock workstation: "
              "The login manager cannot be reached");
}

TEST(PrivilegeTest, HasNothingToAcquireAndSucceeds) { EXPECT_TRUE(enable_privilege()); }

}  // namespace
}  // namespace velto::system::power
