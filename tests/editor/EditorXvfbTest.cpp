// The editor in a real X server: plektora-host --gui under Xvfb (started by
// the fixture, stopped by its pid), with xdotool for input and ImageMagick's
// import for pictures. Skipped when the tools are missing (failed under CI=true).

#include "platform/Prompter.h"
#include "song/SongEngine.h"
#include "tests/support/MidoReader.h"
#include "tests/support/PrivateUserFolders.h"
#include "tests/support/RunProgram.h"

#include "tests/support/RequireTool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace ptx::test {
namespace {

namespace fs = std::filesystem;

bool onPath(const char* program)
{
    return runProgram("/bin/sh", {"-c", std::string("command -v ") + program}, 10).exitCode == 0;
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A program in the background with stdout and stderr into one file.
class Background {
public:
    Background(const std::vector<std::string>& argv, const fs::path& log, const std::vector<std::string>& env = {})
    {
        std::vector<std::string> all = env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('=') + 1);
            if (std::none_of(env.begin(), env.end(), [&](const std::string& m) { return m.rfind(name, 0) == 0; }))
                all.push_back(entry);
        }
        std::vector<std::string> args = argv;
        std::vector<char*> a, e;
        for (auto& s : args)
            a.push_back(s.data());
        a.push_back(nullptr);
        for (auto& s : all)
            e.push_back(s.data());
        e.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, a[0], &actions, nullptr, a.data(), e.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Background() { stop(); }
    pid_t pid() const { return pid_; }
    // Waits up to `seconds` for the program to end; its exit code, or -1.
    int wait(int seconds)
    {
        for (int i = 0; pid_ > 0 && i < seconds * 20; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    void stop()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

class EditorXvfb : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "import", "convert", "xwininfo"})
            PTX_REQUIRE_TOOL(onPath(tool), tool << " is not installed");
        PTX_REQUIRE_TOOL(!std::string(PTX_PLUGIN_PATH).empty(), "built without the plug-in");
        dir_ = usePrivateUserFolders("xvfb-");
        // A display of our own: Xvfb picks a free number and writes it out.
        xvfb_ = std::make_unique<Background>(
            std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1600x900x24"},
            dir_ / "xvfb.log");
        ASSERT_GT(xvfb_->pid(), 0);
        for (int i = 0; i < 200 && display_.empty(); ++i) {
            std::istringstream lines(readText(dir_ / "xvfb.log"));
            for (std::string line; std::getline(lines, line);)
                if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                    display_ = ":" + line;
            if (display_.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_FALSE(display_.empty()) << readText(dir_ / "xvfb.log");
        setenv("DISPLAY", display_.c_str(), 1);
        std::ofstream(dir_ / "keys.txt") << "title: Keys\ntempo: 30\n| C . G . | F |\n";
    }

    void TearDown() override
    {
        host_.reset();
        xvfb_.reset(); // stopped by its pid
    }

    void startHost(std::vector<std::string> args, const std::vector<std::string>& env = {})
    {
        args.insert(args.begin(), {PTX_HOST_PATH, "--gui", "--plugin", PTX_PLUGIN_PATH});
        host_ = std::make_unique<Background>(args, dir_ / "host.log", env);
        ASSERT_GT(host_->pid(), 0);
    }

    // The host's editor windows, once `count` of them hold an editor.
    std::vector<std::string> editorWindows(std::size_t count)
    {
        for (int i = 0; i < 200; ++i) {
            const ProgramResult found = runProgram("/usr/bin/xdotool", {"search", "--name", "plektora-host"}, 10);
            std::vector<std::string> ids;
            std::istringstream lines(found.out);
            for (std::string id; std::getline(lines, id);)
                if (!id.empty() && hasEditor(id))
                    ids.push_back(id);
            if (ids.size() >= count)
                return ids;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "no editor window; the host said: " << readText(dir_ / "host.log");
        return {};
    }

    bool hasEditor(const std::string& window)
    {
        const ProgramResult tree = runProgram("/usr/bin/xwininfo", {"-children", "-id", window}, 10);
        return tree.out.find("\"Plektora\"") != std::string::npos;
    }

    // Pixels of an exact colour in a picture of the window.
    int pixelsOf(const std::string& window, const std::string& colour, const fs::path& picture)
    {
        EXPECT_EQ(runProgram("/usr/bin/import", {"-window", window, picture.string()}, 20).exitCode, 0);
        // Lines like "   1234: (127,127,127) #7F7F7F grey50".
        const ProgramResult histogram =
            runProgram("/usr/bin/convert", {picture.string(), "-format", "%c", "histogram:info:-"}, 20);
        std::istringstream lines(histogram.out);
        for (std::string l; std::getline(lines, l);)
            if (l.find("#" + colour) != std::string::npos)
                return std::stoi(l.substr(0, l.find(':')));
        return 0;
    }

    std::string hostLog() { return readText(dir_ / "host.log"); }

    // Keys to the editor: a click on the empty parameter page gives it the keyboard.
    void type(const std::string& window, const std::vector<std::string>& keys)
    {
        runProgram("/usr/bin/xdotool", {"mousemove", "--window", window, "300", "80", "click", "1"}, 10);
        std::vector<std::string> args{"key", "--delay", "150"};
        args.insert(args.end(), keys.begin(), keys.end());
        runProgram("/usr/bin/xdotool", args, 20);
    }

    // The chords of a song file as `plektora song info --json` lists them.
    std::vector<std::string> songChords(const fs::path& song)
    {
        const ProgramResult info = runProgram(PTX_CLI_PATH, {"song", "info", song.string(), "--json", "--data-dir",
                                                            PTX_FACTORY_DATA_DIR, "--user-file", (dir_ / "UserBanks.db").string()}, 30);
        EXPECT_EQ(info.exitCode, 0) << info.err;
        std::vector<std::string> chords;
        if (info.exitCode != 0)
            return chords;
        const nlohmann::json listed = nlohmann::json::parse(info.out); // held: a loop over a temporary's member dangles
        for (const auto& c : listed["chords"])
            chords.push_back(std::to_string(c["measure"].get<int>()) + ":" + std::to_string(c["slot"].get<int>()) + " "
                             + c["chord"].get<std::string>());
        return chords;
    }

    // The shown windows of the display whose name is `name` exactly.
    std::vector<std::string> shownWindows(const std::string& name)
    {
        std::vector<std::string> ids;
        std::istringstream lines(runProgram("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "^" + name + "$"}, 10).out);
        for (std::string id; std::getline(lines, id);)
            if (!id.empty())
                ids.push_back(id);
        return ids;
    }

    fs::path dir_;
    std::string display_;
    std::unique_ptr<Background> xvfb_;
    std::unique_ptr<Background> host_;
};

TEST_F(EditorXvfb, TheEditorIsAChildOfTheHostWindowAndShowsTheStaff)
{
    startHost({"--chart", (dir_ / "keys.txt").string(), "--bars", "1"});
    const auto windows = editorWindows(1);
    ASSERT_EQ(windows.size(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the first paints
    EXPECT_GT(pixelsOf(windows[0], "7F7F7F", dir_ / "editor.png"), 400) << "no staff lines in " << dir_ / "editor.png";
    EXPECT_EQ(host_->wait(30), 0) << hostLog();
    EXPECT_EQ(hostLog().find("X Error"), std::string::npos) << hostLog();
}

// Right, Right, P with the transport stopped (the cursor follows playback
// while it runs): the cursor goes from the first slot to the third, where G
// stands, and P strums G (stroke 152).
TEST_F(EditorXvfb, KeysAuditionTheChordAtTheCursorAndSpaceGoesToTheHost)
{
    const fs::path midi = dir_ / "keys.mid";
    startHost({"--chart", (dir_ / "keys.txt").string(), "--bars", "1", "--start", "4", "--record", midi.string()});
    const auto windows = editorWindows(1);
    ASSERT_EQ(windows.size(), 1u);
    // A click on the empty parameter page gives the editor the keyboard.
    runProgram("/usr/bin/xdotool", {"mousemove", "--window", windows[0], "300", "80", "click", "1"}, 10);
    runProgram("/usr/bin/xdotool", {"key", "--delay", "60", "Right", "Right", "p"}, 10);
    runProgram("/usr/bin/xdotool", {"key", "space"}, 10);
    ASSERT_EQ(host_->wait(40), 0) << hostLog();
    EXPECT_NE(hostLog().find("key passed on by the editor: space"), std::string::npos) << hostLog();

    // Playback starts after 4 s (tick 3840 at 30 bpm, 1920 per quarter) with
    // C; the audition comes before: G's grip, 320033.
    std::vector<int> early;
    for (const MidoMessage& m : readMidoMessages(midi.string()))
        if (m.isNoteOn() && m.tick < 3000)
            early.push_back(m.bytes[1]);
    std::sort(early.begin(), early.end());
    EXPECT_EQ(early, (std::vector<int>{43, 47, 50, 55, 62, 67})) << hostLog();
}

// G opens the types of G, Down highlights the first (the major triad, shown
// in the slot), Enter enters it; the song the host saves holds it. With
// Ctrl+Z after it the song is the one the host started with.
TEST_F(EditorXvfb, ATypedChordIsSavedAndCtrlZTakesItBack)
{
    for (const bool undo : {false, true}) {
        SCOPED_TRACE(undo ? "with Ctrl+Z" : "entered");
        const fs::path song = dir_ / (undo ? "undone.ptx" : "entered.ptx");
        startHost({"--chart", (dir_ / "keys.txt").string(), "--bars", "1", "--tempo", "240", "--start", "5",
                   "--save-song", song.string()});
        const auto windows = editorWindows(1);
        ASSERT_EQ(windows.size(), 1u);
        std::vector<std::string> keys{"g", "Down", "Return"};
        if (undo)
            keys.push_back("ctrl+z");
        type(windows[0], keys);
        ASSERT_EQ(host_->wait(40), 0) << hostLog();
        const std::vector<std::string> chords = songChords(song);
        ASSERT_FALSE(chords.empty()) << hostLog();
        EXPECT_EQ(chords.front(), undo ? "0:0 C ma" : "0:0 G ma") << hostLog();
    }
}

// Ctrl+C with the cursor on C: the X clipboard offers our types, and the
// MIDI it gives is a file mido reads, with C's lyric.
TEST_F(EditorXvfb, ACopyOffersOurTypesOnTheXClipboard)
{
    PTX_REQUIRE_TOOL(onPath("xclip"), "xclip is not installed");
    startHost({"--chart", (dir_ / "keys.txt").string(), "--bars", "1", "--tempo", "240", "--start", "8"});
    const auto windows = editorWindows(1);
    ASSERT_EQ(windows.size(), 1u);
    type(windows[0], {"ctrl+c"});
    const ProgramResult targets = runProgram("/usr/bin/xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"}, 10);
    EXPECT_NE(targets.out.find("application/x-plektora-song"), std::string::npos) << targets.out;
    EXPECT_NE(targets.out.find("audio/midi"), std::string::npos) << targets.out;
    const ProgramResult midi = runProgram("/usr/bin/xclip", {"-selection", "clipboard", "-t", "audio/midi", "-o"}, 10);
    const fs::path file = dir_ / "clipboard.mid";
    std::ofstream(file, std::ios::binary) << midi.out;
    std::vector<std::string> lyrics;
    for (const MidoMessage& m : readMidoMessages(file.string()))
        if (m.isLyric())
            lyrics.push_back(m.lyric());
    EXPECT_EQ(lyrics, std::vector<std::string>{"Cma "});
    EXPECT_EQ(host_->wait(40), 0) << hostLog();
}

// File > Drag'n'Drop MIDI (the last item: Up from the open menu), then a
// drag from the drag window onto a drop target: it gets a MIDI file mido
// reads, and the drag window hides.
TEST_F(EditorXvfb, TheDragWindowDeliversTheSongAndHides)
{
    startHost({"--chart", (dir_ / "keys.txt").string(), "--bars", "1", "--tempo", "240", "--start", "25"});
    const auto windows = editorWindows(1);
    ASSERT_EQ(windows.size(), 1u);
    const fs::path received = dir_ / "received.mid";
    Background target({PTX_DROP_TARGET_PATH, received.string(), "900", "300"}, dir_ / "target.log");
    runProgram("/usr/bin/xdotool", {"mousemove", "--window", windows[0], "14", "10", "click", "1"}, 10); // "File"
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    runProgram("/usr/bin/xdotool", {"key", "--delay", "150", "Up", "Return"}, 10);
    std::vector<std::string> shown;
    for (int i = 0; i < 100 && shown.empty(); ++i) {
        shown = shownWindows("Plektora");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(shown.size(), 1u) << hostLog();
    ASSERT_FALSE(shownWindows("DropTarget").empty()) << readText(dir_ / "target.log");
    // A drag as a hand makes it: press, move a little, then over to the target, release.
    runProgram("/usr/bin/xdotool", {"mousemove", "--window", shown[0], "20", "20", "mousedown", "1"}, 10);
    for (const auto& [x, y] : {std::pair{30, 30}, std::pair{60, 60}, std::pair{400, 200}, std::pair{950, 350}, std::pair{1000, 380}}) {
        runProgram("/usr/bin/xdotool", {"mousemove", std::to_string(x), std::to_string(y)}, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    runProgram("/usr/bin/xdotool", {"mouseup", "1"}, 10);
    EXPECT_EQ(target.wait(20), 0) << readText(dir_ / "target.log");
    EXPECT_EQ(readText(dir_ / "received.mid.name").substr(readText(dir_ / "received.mid.name").rfind('/') + 1), "VmPtxDnD.mid");
    EXPECT_FALSE(readMidoMessages(received.string()).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const ProgramResult state = runProgram("/usr/bin/xwininfo", {"-id", shown[0]}, 10);
    EXPECT_NE(state.out.find("IsUnMapped"), std::string::npos) << state.out;
    EXPECT_EQ(host_->wait(60), 0) << hostLog();
}

TEST_F(EditorXvfb, TwoHundredOpenCloseCyclesLeakNothingAndRaiseNoXError)
{
    startHost({"--chart", (dir_ / "keys.txt").string(), "--bars", "1", "--tempo", "240", "--cycles", "200"});
    ASSERT_EQ(host_->wait(600), 0) << hostLog();
    const std::string log = hostLog();
    const std::string said = "editor cycles: 200, memory growth: ";
    const auto at = log.find(said);
    ASSERT_NE(at, std::string::npos) << log;
    const int growth = std::stoi(log.substr(at + said.size()));
    const auto errors = log.find("X errors: ", at);
    ASSERT_NE(errors, std::string::npos) << log;
    EXPECT_EQ(std::stoi(log.substr(errors + 10)), 0) << log;
#ifndef __SANITIZE_ADDRESS__
    // (AddressSanitizer holds freed memory back on purpose: no measure there.)
    EXPECT_LT(growth, 1024) << log;
#else
    (void)growth;
#endif
    EXPECT_EQ(log.find("X Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("BadWindow"), std::string::npos) << log;
}

TEST_F(EditorXvfb, TwoEditorsWorkSideBySide)
{
    startHost({"--chart", (dir_ / "keys.txt").string(), "--bars", "1", "--instances", "2"});
    const auto windows = editorWindows(2);
    ASSERT_EQ(windows.size(), 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (std::size_t i = 0; i < windows.size(); ++i)
        EXPECT_GT(pixelsOf(windows[i], "7F7F7F", dir_ / ("editor" + std::to_string(i) + ".png")), 400) << i;
    EXPECT_EQ(host_->wait(30), 0) << hostLog();
}

// A song saved on the "Arpeggiation" tab opens on it. A click into the
// normal strum speed's edit, "30" and Tab set the Knob; the host saves the
// song after the editor closed, as a project would keep it.
TEST_F(EditorXvfb, AValueTypedIntoAPanelReachesTheSavedSong)
{
    const fs::path converted = dir_ / "keys.ptx";
    ASSERT_EQ(runProgram(PTX_CLI_PATH, {"convert", (dir_ / "keys.txt").string(), "-o", converted.string()}, 30).exitCode, 0);
    const fs::path song = dir_ / "keys-arpeggiation.ptx";
    {
        ScriptedPrompter prompter;
        SongEngine engine(nullptr, prompter);
        ASSERT_TRUE(engine.loadSong(converted));
        engine.layout().panelId = 174;
        ASSERT_TRUE(engine.saveSong(song));
    }
    const fs::path saved = dir_ / "saved.ptx";
    startHost({"--song", song.string(), "--bars", "1", "--tempo", "240", "--start", "6", "--save-song", saved.string()});
    const auto windows = editorWindows(1);
    ASSERT_EQ(windows.size(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The edit sits at (272, 18) on the panel, whose top is under the menu
    // bar, the toolbar and the row of tabs (74 pixels with these fonts).
    runProgram("/usr/bin/xdotool", {"mousemove", "--window", windows[0], "290", "101", "click", "1"}, 10);
    runProgram("/usr/bin/xdotool", {"key", "--delay", "60", "ctrl+a", "3", "0", "Tab"}, 10);
    ASSERT_EQ(host_->wait(60), 0) << hostLog();
    const ProgramResult info = runProgram(PTX_CLI_PATH, {"song", "info", saved.string(), "--knobs"}, 30);
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("25 'ARrt'  30\n"), std::string::npos) << info.out << hostLog();
}

TEST_F(EditorXvfb, AWaylandPlatformSettingStillOpensOnX11)
{
    startHost({"--chart", (dir_ / "keys.txt").string(), "--bars", "1"}, {"QT_QPA_PLATFORM=wayland"});
    EXPECT_EQ(editorWindows(1).size(), 1u);
    EXPECT_EQ(host_->wait(30), 0) << hostLog();
}

} // namespace
} // namespace ptx::test
