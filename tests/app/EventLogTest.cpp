// The event log's file: lines appended whole to what is there, and each way it can fail
// (cannot be opened, a full device, a file size limit) told once, the log closed and no
// line left cut short.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/DiagnosticNotices.h"
#include "app/EventLog.h"

namespace {

namespace fs = std::filesystem;

// Runs EventLog against the real file system and provokes its failures with unusable paths, the
// device /dev/full and a lowered file size limit. Each test checks append's return value and the
// file's bytes or the notices told. Notices pile up across tests, so noticesAbout picks them by
// path. A TempDir is declared before the log inside it, so the log is closed before the directory
// is removed.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/vn-event-log-XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
    }
    ~TempDir()
    {
        if (!path_.empty())
            fs::remove_all(path_);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Binary, so the bytes come back unchanged; a file that cannot be opened gives an empty string.
std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The notices told so far that name the path.
std::vector<std::string> noticesAbout(const std::string& path)
{
    std::vector<std::string> found;
    // The quotes belong to the search: without the closing one, a directory's path would also
    // match notices about files below it.
    for (const std::string& notice : DiagnosticNotices::reported())
        if (notice.find("\"" + path + "\"") != std::string::npos)
            found.push_back(notice);
    return found;
}

TEST(EventLog, AppendsWholeLinesToWhatTheFileHolds)
{
    const TempDir dir;
    const std::string path = dir.path() + "/mood.jsonl";
    // The temporary stream closes at the end of the statement, so the line is on disk before the
    // log opens the file.
    std::ofstream(path) << "{\"earlier\":1}\n";
    {
        EventLog log(path);
        ASSERT_TRUE(log.isOpen());
        EXPECT_EQ(EventLog::shared(), &log);
        EXPECT_TRUE(log.append("{\"a\":1}"));
        EXPECT_TRUE(log.append("{\"b\":2}"));
        // Read while the log is still open, so lines held back in a buffer would be missed here.
        EXPECT_EQ(contents(path), "{\"earlier\":1}\n{\"a\":1}\n{\"b\":2}\n")
            << "on disk before the log closes";
        // Counts this log's own lines; the one that was there before is left out.
        EXPECT_EQ(log.linesWritten(), 2u);
    }
    EXPECT_EQ(EventLog::shared(), nullptr);
    EXPECT_TRUE(noticesAbout(path).empty());
}

TEST(EventLog, APathThatCannotBeOpenedIsToldOnceAndTheLogStaysShut)
{
    const TempDir dir;
    // A plain file used as a directory in the second path.
    std::ofstream(dir.path() + "/plain-file") << "x";
    struct Case {
        std::string path;
        const char* reason;
    };
    for (const Case& c :
         {Case{dir.path(), "Is a directory"}, Case{dir.path() + "/plain-file/mood.jsonl", "Not a directory"},
          Case{dir.path() + "/missing/mood.jsonl", "No such file or directory"}}) {
        SCOPED_TRACE(c.path);
        EventLog log(c.path);
        EXPECT_FALSE(log.isOpen());
        EXPECT_EQ(EventLog::shared(), nullptr);
        EXPECT_FALSE(log.append("{}"));
        const std::vector<std::string> told = noticesAbout(c.path);
        // Still one notice after the refused append: only the failed opening is told.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], "the event log \"" + c.path + "\" cannot be opened (" + c.reason +
                               "); the program goes on without it");
    }
}

TEST(EventLog, AFullDeviceEndsTheLogWithOneNotice)
{
    // This device opens normally and fails each write for lack of space, so the error comes with
    // the first append.
    EventLog log("/dev/full");
    ASSERT_TRUE(log.isOpen());
    EXPECT_FALSE(log.append("{\"a\":1}"));
    EXPECT_FALSE(log.append("{\"b\":2}"));
    EXPECT_FALSE(log.isOpen());
    EXPECT_EQ(EventLog::shared(), nullptr);
    EXPECT_EQ(
        noticesAbout("/dev/full"),
        (std::vector<std::string>{"the event log \"/dev/full\" cannot be written (No space left on device) "
                                  "after 0 lines; it ends there and the program goes on"}));
}

TEST(EventLog, AFileSizeLimitTakesBackTheCutLine)
{
    const TempDir dir;
    const std::string path = dir.path() + "/mood.jsonl";
    const std::string line(99, 'x'); // 100 bytes with its line feed
    // The signal's default action would end the test program.
    std::signal(SIGXFSZ, SIG_IGN);   // as the program does: the write fails instead
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limit = before;
    // Only the soft limit is lowered; the hard one stays, so the old value can be set again below.
    limit.rlim_cur = 250;
    {
        EventLog log(path);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        EXPECT_TRUE(log.append(line));
        EXPECT_TRUE(log.append(line));
        // Two lines fill 200 bytes; the third would end at 300, past the limit of 250.
        EXPECT_FALSE(log.append(line)); // 50 bytes of it fit
        EXPECT_FALSE(log.append(line));
        // The limit holds for the whole process, so it is lifted before anything else writes a
        // file.
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    }
    std::signal(SIGXFSZ, SIG_DFL);
    // Exactly 200 bytes: the 50 that fitted have been taken back.
    EXPECT_EQ(contents(path), line + "\n" + line + "\n");
    const std::vector<std::string> told = noticesAbout(path);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("cannot be written (File too large) after 2 lines"), std::string::npos) << told[0];
}

} // namespace
