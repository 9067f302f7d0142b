// Where the program finds its resources: the working directory first, then the folders
// beside the program, each tried once; and the line that names them all when none holds
// the resources.
#include "app/ResourceFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Checks which folder ResourceFolders settles on and which ones it reports as tried, against a
// small tree built on disk before each test and removed after it. Only "work-with" and
// "share/vennora" hold the marker file, so a test picks the outcome by the folders it passes in.
// The process id in the root's name keeps test processes running at the same time apart.
class Folders : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("vennora-folders-" + std::to_string(::getpid()));
        // A tree left by a run that never reached TearDown would make the symlink creation below
        // throw.
        fs::remove_all(root_);
        for (const char* name : {"work", "work-with", "bin", "share/vennora", "other"})
            fs::create_directories(root_ / name);
        std::ofstream(root_ / "work-with" / ResourceFolders::markerFile) << "png";
        std::ofstream(root_ / "share/vennora" / ResourceFolders::markerFile) << "png";
        fs::create_directory_symlink(root_ / "share/vennora", root_ / "bin/linked");
    }
    void TearDown() override { fs::remove_all(root_); }

    // The trailing slash matters: folder() and tried() are compared as text.
    std::string dir(const std::string& name) const { return (root_ / name).string() + "/"; }

    fs::path root_;
};

TEST_F(Folders, TheWorkingDirectoryComesFirstThenTheFirstFolderBesideTheProgramThatHoldsThem)
{
    struct Case {
        const char* name;
        std::string working;
        std::vector<std::string> beside;
        std::string folder;
        std::vector<std::string> tried;
    };
    // Expected paths are the resolved ones: "bin/linked" and "bin/../share/vennora" both come out
    // as "share/vennora/", so three folders given leave two tried. The last case shows the same
    // for a folder that does not exist.
    const Case cases[] = {
        {"resources in the working directory",
         dir("work-with"),
         {dir("bin/../share/vennora/")},
         dir("work-with"),
         {dir("work-with")}},
        {"started elsewhere: beside the program",
         dir("work"),
         {dir("other"), dir("bin/../share/vennora")},
         dir("share/vennora"),
         {dir("work"), dir("other"), dir("share/vennora")}},
        {"a folder reached twice (a link) is tried once",
         dir("work"),
         {dir("bin/linked"), dir("bin/../share/vennora")},
         dir("share/vennora"),
         {dir("work"), dir("share/vennora")}},
        {"nowhere",
         dir("work"),
         {dir("other"), dir("bin/../missing"), dir("missing")},
         "",
         {dir("work"), dir("other"), dir("missing")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ResourceFolders folders(c.working, c.beside);
        EXPECT_EQ(folders.found(), !c.folder.empty());
        EXPECT_EQ(folders.folder(), c.folder);
        EXPECT_EQ(folders.tried(), c.tried);
    }
}

TEST_F(Folders, NotFoundNamesEveryFolderTriedInOneLine)
{
    const ResourceFolders folders(dir("work"), {dir("other"), dir("missing")});
    EXPECT_EQ(folders.notFoundMessage(), "vennora: cannot find its resources: no Event.png in " +
                                             dir("work") + ", " + dir("other") + ", " + dir("missing"));
}

} // namespace
