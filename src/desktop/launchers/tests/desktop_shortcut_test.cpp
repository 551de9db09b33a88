/*
 * Writes launchers into temporary folders and checks them by what a desktop would make of them:
 * the files are read back through GLib, one is started, and desktop-file-validate is asked where
 * it is installed. The fixture gives each test its own desktop folder, recording program and data
 * folder, passed in through ShortcutPlaces. The tests of the session's desktop folder and of the
 * registered command work in the shared session home instead, and name the folder in
 * user-dirs.dirs before each call that looks it up.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "command_context.hpp"
#include "desktop/launchers/commands.hpp"
#include "desktop/launchers/desktop_shortcut.hpp"
#include "desktop/launchers/tests/entry_check.hpp"
#include "temp_dir.hpp"

namespace velto::desktop::launchers {
namespace {

namespace fs = std::filesystem;
using test::entries::read_back_exec;
using test::entries::slurp;

// GLib reads HOME and XDG_CONFIG_HOME once per process, so every test of this file shares
// one private session folder; each test writes its own user-dirs.dirs into it.
struct Session {
    test::TempDir root;
    Session() {
        fs::create_directories(root / "home");
        fs::create_directories(root / "config");
        // The last argument 1 overwrites the variables of the real session, so the tests neither
        // read nor write the user's own home and configuration.
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        // Launch notices go nowhere rather than to a bus of the machine.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root / "no-bus").string()).c_str(), 1);
    }
};
Session& session() {
    // Created on first use and never deleted, so the folder and the variables that point into it
    // stay valid until the process ends.
    static Session* s = new Session();
    return *s;
}

// Opening the stream empties the file, so each call replaces the folder named before. The
// temporary stream is closed at the end of the statement, which puts the text on disk before the
// next lookup.
void name_desktop_folder(const std::string& value) {
    std::ofstream(session().root / "config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"" << value << "\"\n";
}

// An id that would change the command if any quoting step were missed.
const std::string kNastyId = " 1f\"2e $HOME `id` 100% 'q' \\n\\ ;|&>x ";

// Holds what one launcher needs: a folder to write in, a program whose path is hard to quote, and
// the file in which that program records its arguments.
class DesktopShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first so that the variables are set before anything in the test makes GLib read
        // them.
        session();
        desktop_ = tmp_ / "Bureau";
        fs::create_directories(desktop_);
        // No "%" here: GLib looks for the program before it expands "%%" (the id has one).
        exe_ = tmp_ / "opt dir $X `y` \"q\" 'a' \\z" / "velto";
        record_ = tmp_ / "args";
        test::entries::write_recording_program(exe_, record_);
    }
    // Builds a new value at each call, so a test can spoil one place and leave the others working.
    // The data folder is only named here, not created, which RefusalsWriteNothing relies on.
    ShortcutPlaces places() const { return {desktop_, exe_, tmp_ / "data"}; }

    test::TempDir tmp_;
    fs::path desktop_, exe_, record_;
};

TEST(SafeShortcutNameTest, NamesBecomeFileNames) {
    struct Case {
        std::string name;
        std::string safe;
    };
    // The order of the steps shows in " . . ": trimming gives ". .", removing the last dot gives
    // ". ", and the space now at the end stays because trimming is not repeated. In the last row
    // the length of 9 keeps the NUL and what follows it, so both control characters are seen to
    // become "_".
    const Case cases[] = {
        {"My macro", "My macro"},
        {"a/b:c", "a_b_c"},
        {"q\"*<>?\\|", "q_______"},
        {"ends in dots...", "ends in dots"},
        {"  padded  ", "padded"},
        {"...", "Velto macro"},
        {" . . ", ". "},
        {" ... ", "Velto macro"},
        {"", "Velto macro"},
        {"   ", "Velto macro"},
        {". .", ". "},
        {"it's ‘fine’ `ok`", "it's ‘fine’ `ok`"},
        {std::string("nul\0bell\a", 9), "nul_bell_"},
    };
    for (const Case& c : cases) EXPECT_EQ(safe_shortcut_name(c.name), c.safe) << c.name;
}

TEST_F(DesktopShortcutTest, TheLauncherStartsThisProgramWithExactlyTheMacroId) {
    for (bool overlay : {true, false}) {
        SCOPED_TRACE(overlay);
        // The record of the first pass has to go, or recorded_arguments would find it at once and
        // return the old arguments before the second launch has written its own.
        fs::remove(record_);
        auto link = create_desktop_shortcut({kNastyId, "Ma macro: test", overlay, "#10B981", "bolt"}, places());
        ASSERT_TRUE(link) << link.error();
        EXPECT_EQ(*link, desktop_ / "Ma macro_ test.desktop");

        std::vector<std::string> expected{exe_.string(), "--run-macro", kNastyId};
        if (overlay) expected.emplace_back("--show-overlay");
        auto back = read_back_exec(*link);
        ASSERT_TRUE(back.argv) << back.error;
        EXPECT_EQ(*back.argv, expected);

        // Started the way a desktop starts it.
        GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(link->c_str());
        ASSERT_NE(info, nullptr);
        GError* error = nullptr;
        // The launch does not wait for the program to finish, which is why the record is polled
        // for afterwards. The program renames a finished ".part" file into place, so a record that
        // exists is complete.
        ASSERT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error)) << error->message;
        g_object_unref(info);
        auto started = test::entries::recorded_arguments(record_);
        ASSERT_TRUE(started);
        // The script records "$@", which leaves out the program itself, so the comparison starts
        // at the second expected element.
        EXPECT_EQ(*started, std::vector<std::string>(expected.begin() + 1, expected.end()));

        // No verdict means the validator is not installed; the test then rests on the GLib checks
        // alone.
        if (auto verdict = test::entries::validate(*link)) {
            EXPECT_TRUE(verdict->ok) << verdict->output << slurp(*link);
        }
        EXPECT_NE(fs::status(*link).permissions() & fs::perms::owner_exec, fs::perms::none);
    }
}

TEST_F(DesktopShortcutTest, TheLauncherNamesItsIconAndFolder) {
    auto link = create_desktop_shortcut({"m-1", "Pick", false, std::nullopt, std::nullopt}, places());
    ASSERT_TRUE(link) << link.error();
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(file, link->c_str(), G_KEY_FILE_NONE, nullptr));
    // Copies the value before freeing it, and turns a missing key into "(none)", because building
    // a std::string from a null pointer is undefined; a missing key then shows up as a plain
    // mismatch.
    auto get = [&](const char* key) {
        gchar* v = g_key_file_get_string(file, "Desktop Entry", key, nullptr);
        std::string s = v != nullptr ? v : "(none)";
        g_free(v);
        return s;
    };
    EXPECT_EQ(get("Type"), "Application");
    EXPECT_EQ(get("Name"), "Pick");
    EXPECT_EQ(get("Path"), exe_.parent_path().string());
    // The icon is named after the macro's id and not its name, so this launcher called "Pick"
    // points to "m-1.png".
    EXPECT_EQ(get("Icon"), (tmp_ / "data" / "shortcut-icons" / "m-1.png").string());
    EXPECT_TRUE(fs::exists(get("Icon")));
    g_key_file_free(file);
}

TEST_F(DesktopShortcutTest, ALauncherOfTheSameMacroIsReplaced) {
    ASSERT_TRUE(create_desktop_shortcut({"first", "Same", false, {}, {}}, places()));
    auto link = create_desktop_shortcut({"first", "Same", true, {}, {}}, places());
    ASSERT_TRUE(link) << link.error();
    EXPECT_EQ(*link, desktop_ / "Same.desktop");
    auto back = read_back_exec(*link);
    ASSERT_TRUE(back.argv) << back.error;
    EXPECT_EQ(*back.argv, (std::vector<std::string>{exe_.string(), "--run-macro", "first", "--show-overlay"}));
    // Exactly one entry means that the second call left neither a numbered copy nor a temporary
    // file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(desktop_), fs::directory_iterator()), 1);
}

// Names that map to one file ("..", "" and "Velto macro" all give "Velto macro"): each macro
// keeps its own launcher, and each is replaced only by its own macro's.
TEST_F(DesktopShortcutTest, DifferentMacrosWhoseNamesMapToOneFileKeepTheirOwnLaunchers) {
    struct Step {
        std::string id;
        std::string name;
        std::string file;
    };
    // The rows depend on their order, as each meets the files of those before it. " . " is trimmed
    // to "." and then loses its dot, so it falls back to "Velto macro" and m-dots finds its own
    // first file again. In the fifth row m-empty must pass over the file of m-dots and replace
    // number 2 rather than take the free number 4. The last two rows show that an id full of
    // quoting characters is still recognised as the owner when its launcher is read back.
    const Step steps[] = {
        {"m-dots", "..", "Velto macro.desktop"},
        {"m-empty", "", "Velto macro (2).desktop"},
        {"m-dots", " . ", "Velto macro.desktop"},
        {"m-third", "Velto macro", "Velto macro (3).desktop"},
        {"m-empty", "   ", "Velto macro (2).desktop"},
        {kNastyId, "Velto macro...", "Velto macro (4).desktop"},
        {kNastyId, "Velto macro", "Velto macro (4).desktop"},
    };
    for (const Step& s : steps) {
        auto link = create_desktop_shortcut({s.id, s.name, false, {}, {}}, places());
        ASSERT_TRUE(link) << link.error();
        EXPECT_EQ(*link, desktop_ / s.file) << s.id;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(desktop_), fs::directory_iterator()), 4);
    const std::pair<const char*, std::string> owners[] = {{"Velto macro.desktop", "m-dots"},
                                                          {"Velto macro (2).desktop", "m-empty"},
                                                          {"Velto macro (3).desktop", "m-third"},
                                                          {"Velto macro (4).desktop", kNastyId}};
    for (const auto& [file, id] : owners) {
        auto back = read_back_exec(desktop_ / file);
        ASSERT_TRUE(back.argv) << back.error;
        // Index 2 is the id, after the program and "--run-macro".
        EXPECT_EQ(back.argv->at(2), id) << file;
        if (auto verdict = test::entries::validate(desktop_ / file)) {
            EXPECT_TRUE(verdict->ok) << verdict->output << slurp(desktop_ / file);
        }
    }
}

TEST_F(DesktopShortcutTest, AFileOfThatNameThatIsNoLauncherOfTheMacroIsLeftAlone) {
    std::ofstream(desktop_ / "Notes.desktop") << "my own notes\n";
    // A launcher written by hand that runs the same macro without the macro key is its own.
    std::ofstream(desktop_ / "Hand.desktop") << "[Desktop Entry]\nType=Application\nName=Hand\nExec=velto --run-macro m-1\n";
    auto notes = create_desktop_shortcut({"m-1", "Notes", false, {}, {}}, places());
    ASSERT_TRUE(notes) << notes.error();
    EXPECT_EQ(*notes, desktop_ / "Notes (2).desktop");
    EXPECT_EQ(slurp(desktop_ / "Notes.desktop"), "my own notes\n");
    // The hand-written line starts plain "velto" and not the path in exe_, so ownership is decided
    // by the macro id in the arguments and not by the program's path.
    auto hand = create_desktop_shortcut({"m-1", "Hand", false, {}, {}}, places());
    ASSERT_TRUE(hand) << hand.error();
    EXPECT_EQ(*hand, desktop_ / "Hand.desktop");
    // Hand.desktop belongs to m-1 both before and after the replacement, so m-2 has to move on to
    // the next free name.
    auto other = create_desktop_shortcut({"m-2", "Hand", false, {}, {}}, places());
    ASSERT_TRUE(other) << other.error();
    EXPECT_EQ(*other, desktop_ / "Hand (2).desktop");
}

TEST_F(DesktopShortcutTest, AnIconThatCannotBeWrittenLeavesTheIconOut) {
    ShortcutPlaces p = places();
    p.app_data_dir = std::unexpected(std::string("no data folder"));
    auto link = create_desktop_shortcut({"m-1", "No icon", false, {}, {}}, p);
    ASSERT_TRUE(link) << link.error();
    // The whole key is absent, not merely empty, and the launcher must still have a readable
    // command.
    EXPECT_EQ(slurp(*link).find("Icon="), std::string::npos);
    EXPECT_TRUE(read_back_exec(*link).argv);
}

TEST_F(DesktopShortcutTest, RefusalsWriteNothing) {
    struct Case {
        ShortcutRequest request;
        ShortcutPlaces places;
        std::string error;
    };
    const ShortcutPlaces good = places();
    // A blank id counts as missing, although an id with other characters keeps its outer spaces.
    // The length of 10 in the last row carries the NUL and the text after it into the request; a
    // plain literal would pass just "id" and be accepted.
    const Case cases[] = {
        {{" \t ", "Name", true, {}, {}}, good, "Macro id is required"},
        {{"", "Name", true, {}, {}}, good, "Macro id is required"},
        {{"id", "Name", true, {}, {}},
         {std::unexpected(std::string("/x/Desktop: No such file or directory")), exe_, tmp_ / "data"},
         "Desktop directory is unavailable: /x/Desktop: No such file or directory"},
        {{"id", "Name", true, {}, {}},
         {desktop_, std::unexpected(std::string("No such file or directory")), tmp_ / "data"},
         "Velto executable path is unavailable: No such file or directory"},
        {{std::string("id\0--other", 10), "Name", true, {}, {}},
         good,
         "Failed to create desktop shortcut: the macro id holds a control character"},
    };
    for (const Case& c : cases) {
        auto link = create_desktop_shortcut(c.request, c.places);
        ASSERT_FALSE(link);
        EXPECT_EQ(link.error(), c.error);
    }
    // Checked after all the cases, so one stray file from any of them fails the test. The absent
    // data folder also shows that the control-character check comes before the icon is written.
    EXPECT_TRUE(fs::is_empty(desktop_));
    EXPECT_FALSE(fs::exists(tmp_ / "data"));
}

TEST_F(DesktopShortcutTest, AWriteFailureNamesTheLauncher) {
    // A folder of that name is no launcher of the macro: it is kept, and the launcher goes
    // beside it.
    fs::create_directories(desktop_ / "Name.desktop" / "kept");
    // The folder holds a subfolder, so it could not be replaced by a simple rename either; the
    // launcher has to take the next number.
    auto beside = create_desktop_shortcut({"id", "Name", false, {}, {}}, places());
    ASSERT_TRUE(beside) << beside.error();
    EXPECT_EQ(*beside, desktop_ / "Name (2).desktop");
    EXPECT_TRUE(fs::exists(desktop_ / "Name.desktop" / "kept"));

    // A "desktop folder" that is a file: nothing can be written in it.
    const fs::path file = tmp_ / "a-file";
    std::ofstream(file) << "x";
    ShortcutPlaces p = places();
    p.desktop_dir = file;
    auto link = create_desktop_shortcut({"id", "Name", false, {}, {}}, p);
    ASSERT_FALSE(link);
    // rfind with position 0 tests for a prefix. The system's own reason differs between machines,
    // so beyond the prefix only the launcher's file name is looked for.
    EXPECT_EQ(link.error().rfind("Failed to create desktop shortcut: ", 0), 0u) << link.error();
    EXPECT_NE(link.error().find("Name.desktop"), std::string::npos) << link.error();
    EXPECT_EQ(slurp(file), "x");
}

TEST_F(DesktopShortcutTest, TheDesktopFolderIsTheOneTheSessionNames) {
    fs::create_directories(session().root / "home" / "Schreibtisch");
    // The named folder changes twice more in this test within one process, so user_desktop_dir has
    // to follow the file as it is now; an answer kept from the first call would fail the later
    // checks.
    name_desktop_folder("$HOME/Schreibtisch");
    auto dir = user_desktop_dir();
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(*dir, session().root / "home" / "Schreibtisch");

    // A fresh account: the named folder does not exist yet, and is made.
    name_desktop_folder("$HOME/Gone/Desk");
    dir = user_desktop_dir();
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(*dir, session().root / "home" / "Gone" / "Desk");
    EXPECT_TRUE(fs::is_directory(*dir));

    // A folder that cannot be made names why.
    std::ofstream(session().root / "home" / "plain") << "x";
    // "plain" is a regular file, so no folder can be made below it, and the error must begin with
    // the full path that was wanted.
    name_desktop_folder("$HOME/plain/Desk");
    dir = user_desktop_dir();
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error().rfind((session().root / "home" / "plain" / "Desk").string() + ": ", 0), 0u) << dir.error();
}

TEST_F(DesktopShortcutTest, TheCommandAnswersThePathOrTheRefusal) {
    fs::create_directories(session().root / "home" / "Desk");
    name_desktop_folder("$HOME/Desk");
    dispatch::CommandSet commands;
    register_launchers_commands(commands);
    test::TestContext ctx(tmp_ / "data");
    // The command is looked up by name and called with JSON, so this test also covers its
    // registration and the names of its arguments.
    const dispatch::Entry* entry = commands.find("create_macro_desktop_shortcut");
    ASSERT_NE(entry, nullptr);

    auto made = entry->call({{"macroId", "m-1"}, {"macroName", "Run/it"}, {"showOverlay", true}}, ctx.context);
    ASSERT_TRUE(made) << made.error().dump();
    // Comparing the dumped text requires "path" to be the only member. The "/" in the macro's name
    // has become "_", so it does not lead into a subfolder.
    EXPECT_EQ(made->dump(),
              nlohmann::ordered_json({{"path", (session().root / "home" / "Desk" / "Run_it.desktop").string()}}).dump());
    auto back = read_back_exec((*made)["path"].get<std::string>());
    ASSERT_TRUE(back.argv) << back.error;
    // The command finds the program by itself, so the launcher names the running test binary and
    // not the fixture's exe_.
    EXPECT_EQ(back.argv->at(0), fs::read_symlink("/proc/self/exe").string());

    auto refused = entry->call({{"macroId", "  "}, {"macroName", "x"}, {"showOverlay", false}}, ctx.context);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Macro id is required");

    // The folder does not exist at this point, and success shows that the command has it created
    // instead of refusing.
    name_desktop_folder("$HOME/Missing");
    made = entry->call({{"macroId", "m-1"}, {"macroName", "x"}, {"showOverlay", false}}, ctx.context);
    ASSERT_TRUE(made) << made.error().dump();
    EXPECT_EQ((*made)["path"], (session().root / "home" / "Missing" / "x.desktop").string());

    std::ofstream(session().root / "home" / "a-file") << "x";
    name_desktop_folder("$HOME/a-file/Desk");
    refused = entry->call({{"macroId", "m-1"}, {"macroName", "x"}, {"showOverlay", false}}, ctx.context);
    ASSERT_FALSE(refused);
    // Only the prefix is compared, since the rest holds the path and the system's reason.
    EXPECT_EQ(refused.error().get<std::string>().rfind("Desktop directory is unavailable: ", 0), 0u);
}

}  // namespace
}  // namespace velto::desktop::launchers
