// The program as a user gets it: started from any directory, from the build tree or after
// cmake --install into a prefix, it finds its resources; the installed menu entry starts
// the installed program; with its resources gone it says where it looked and stops.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

constexpr double exitSeconds = 60.0; // generous: the sanitizer build starts slowly

ChildProcess::EnvChanges fewFrames()
{
    ChildProcess::EnvChanges env;
    env["LIBGL_ALWAYS_SOFTWARE"] = "1";
    env["VENNORA_END_AFTER_FRAMES"] = "3";
    // Mesa's one-time allocation at exit is no leak of ours (see VennoraProgramTest).
    const char* asan = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    return env;
}

// The text as one word for sh -c: in single quotes, each ' written as '\''.
std::string shellWord(const std::string& text)
{
    std::string word = "'";
    for (const char c : text)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// Whether a process runs the program (its /proc/PID/exe), polled until none does or the
// time is up.
bool waitUntilNoneRuns(const fs::path& program, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        bool running = false;
        std::error_code error;
        for (const fs::directory_entry& process : fs::directory_iterator("/proc", error)) {
            std::error_code unreadable;
            running = running || fs::read_symlink(process.path() / "exe", unreadable) == program;
        }
        if (!running)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Installed : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("vennora-install-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(elsewhere());
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path prefix() const { return root_ / "prefix"; }
    fs::path elsewhere() const { return root_ / "elsewhere"; } // an empty working directory

    // cmake --install of the build tree into the prefix; its exit status.
    int install(const fs::path& into) const
    {
        const std::string command = shellWord(VN_CMAKE_COMMAND) + " --install " + shellWord(VN_BINARY_DIR) +
                                    " --prefix " + shellWord(into.string()) + " > " +
                                    shellWord((root_ / "install.log").string()) + " 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int install() const { return install(prefix()); }

    // The program's run from elsewhere() shows its world: every image and emotion file found.
    static void expectAWholeWorld(ChildProcess& vennora)
    {
        ASSERT_TRUE(vennora.started());
        EXPECT_EQ(vennora.waitForExit(exitSeconds), 1) << vennora.standardError();
        const std::string out = vennora.standardOutput();
        EXPECT_NE(out.find("vennora: frame 3 presented at "), std::string::npos) << out;
        EXPECT_EQ(out.find("cannot"), std::string::npos) << out;
        EXPECT_EQ(vennora.standardError(), "");
    }

    fs::path root_;
};

TEST_F(Installed, TheBuiltProgramFindsItsResourcesFromAnyDirectory)
{
    ChildProcess vennora(VN_BINARY_DIR "/app/vennora", elsewhere().string(), fewFrames());
    expectAWholeWorld(vennora);
}

TEST_F(Installed, TheInstalledProgramRunsFromAnyDirectoryAndItsMenuEntryNamesIt)
{
    ASSERT_EQ(install(), 0) << readFile(root_ / "install.log");
    const fs::path program = prefix() / "bin/vennora";
    EXPECT_TRUE(fs::exists(prefix() / "share/vennora/Event.png"));
    EXPECT_TRUE(fs::exists(prefix() / "share/vennora/vnr.svc"));
    EXPECT_TRUE(fs::exists(prefix() / "share/icons/hicolor/64x64/apps/vennora.png"));
    const std::string entry = readFile(prefix() / "share/applications/vennora.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=" + program.string() + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=vennora\n"), std::string::npos) << entry;

    ChildProcess vennora(program.string(), elsewhere().string(), fewFrames());
    expectAWholeWorld(vennora);

    // Without its resources it names the folders it tried, and stops before any window.
    fs::remove_all(prefix() / "share/vennora");
    ChildProcess lost(program.string(), elsewhere().string(), fewFrames());
    ASSERT_TRUE(lost.started());
    EXPECT_EQ(lost.waitForExit(exitSeconds), 2);
    EXPECT_EQ(lost.standardError(), "vennora: cannot find its resources: no Event.png in " +
                                        fs::canonical(elsewhere()).string() + "/, " +
                                        fs::canonical(prefix()).string() + "/share/vennora/\n");
    EXPECT_EQ(lost.standardOutput(), "") << "no window was opened";
}

TEST_F(Installed, ItsMenuEntryStartsItFromAPrefixWithSpacesAndShellCharacters)
{
    // A menu splits the Exec line at spaces and gives quotes, $ and & their own meaning.
    const fs::path odd = root_ / "Vennora's games & $HOME \"here\"";
    ASSERT_EQ(install(odd), 0) << readFile(root_ / "install.log");
    const fs::path entry = odd / "share/applications/vennora.desktop";
    const fs::path out = root_ / "menu.out", err = root_ / "menu.err";

    // gio starts the entry as a desktop's menu does, and leaves the program running.
    std::string command = "cd " + shellWord(elsewhere().string()) + " && env";
    for (const auto& [name, value] : fewFrames())
        command += " " + name + "=" + shellWord(value.value_or(""));
    command += " gio launch " + shellWord(entry.string()) + " > " + shellWord(out.string()) + " 2> " +
               shellWord(err.string());
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(err) << "\n" << readFile(entry);

    // The program writes to gio's output: its third frame, then its end.
    const std::string presented = "vennora: frame 3 presented at ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(exitSeconds);
    while (readFile(out).find(presented) == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(readFile(out).find(presented), std::string::npos) << readFile(out) << readFile(err);
    EXPECT_TRUE(waitUntilNoneRuns(fs::canonical(odd / "bin/vennora"), exitSeconds));
    EXPECT_EQ(readFile(out).find("cannot"), std::string::npos) << readFile(out);
    EXPECT_EQ(readFile(err), "");
}

} // namespace
