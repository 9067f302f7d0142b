/*
 * Checks how FileUtils turns names into paths, reads files and zip entries, and picks a writable
 * directory, using real files instead of mocks. The fixture discards the shared FileUtils instance
 * before and after a test, so search paths, resolution order, rename table and path cache do not
 * leak from one test to the next. A typical test writes files into a temporary tree, points the
 * search paths there, then compares the returned path or bytes. Lookups fill a cache inside the
 * instance, so the order of writing, looking up, deleting and purging matters. Two tests also
 * write to the working directory, because the default root is there.
 */
#include "engine/runtime/FileUtils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <unistd.h>

#include "engine/runtime/Log.h"
#include "tests/support/ScopedEnv.h"

using namespace vn;
namespace fs = std::filesystem;

namespace {

// A real directory tree under /tmp, removed with the fixture.
class TempTree {
public:
    TempTree()
    {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/vn-files-XXXXXX";
        root_ = ::mkdtemp(pattern);
    }
    ~TempTree() { fs::remove_all(root_); }
    // A copy would hold the same root_, and whichever object died first would delete the directory
    // while the other still used it.
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // root ending in "/"
    std::string root() const { return root_ + "/"; }
    std::string path(const std::string& relative) const { return root() + relative; }
    // Creates missing parent directories, truncates an existing file and returns the full path.
    // The stream is a temporary that closes at the end of its statement, so the contents can be
    // read by others once this returns.
    std::string write(const std::string& relative, const std::string& contents)
    {
        const fs::path full = path(relative);
        fs::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << contents;
        return full.string();
    }

private:
    std::string root_;
};

using vntest::ScopedEnv;

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Destroying first matters when other code in the test program has already created the
        // instance: its search paths and cache would otherwise carry over. The root is read here,
        // before a test changes any setting.
        FileUtils::destroyInstance();
        files = FileUtils::instance();
        ASSERT_NE(files, nullptr);
        root = files->defaultResourceRoot();
    }
    void TearDown() override { FileUtils::destroyInstance(); }

    FileUtils* files = nullptr;
    std::string root;
    // As a member it is built before SetUp and removed after TearDown, so the files outlive the
    // FileUtils instance that looks them up.
    TempTree tree;
};

std::string currentDirectory()
{
    char buffer[4096];
    return std::string(::getcwd(buffer, sizeof buffer)) + "/";
}

} // namespace

TEST_F(FileUtilsTest, DefaultRootIsTheWorkingDirectoryWithAFinalSlash)
{
    EXPECT_EQ(root, currentDirectory());
    EXPECT_EQ(files->searchPathsOf(), std::vector<std::string>{root});
    EXPECT_EQ(files->resolutionOrderOf(), std::vector<std::string>{""});

    // The working directory may be shared with other running test processes; the process id keeps
    // their file names apart.
    const std::string name = "vn-fileutils-default-" + std::to_string(::getpid()) + ".png";
    EXPECT_EQ(files->fullPathFor(name), name) << "a missing name stays as it is";
    std::ofstream(root + name) << "x";
    files->purgeCachedPaths();
    EXPECT_EQ(files->fullPathFor(name), root + name);
    fs::remove(root + name);
}

TEST_F(FileUtilsTest, SetSearchPathsPrefixesTheRootAndAppendsItUnlessListed)
{
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        std::vector<std::string> expected; // "@" stands for the default root
    };
    const Case cases[] = {
        {"relative entry, root appended", {"res"}, {"@res/", "@"}},
        {"root itself only", {"@"}, {"@"}},
        {"empty entry is the root", {""}, {"@"}},
        {"absolute entry kept, slash added", {"/opt/data"}, {"/opt/data/", "@"}},
        {"root listed first keeps order", {"", "res/"}, {"@", "@res/"}},
        {"nothing listed", {}, {"@"}},
    };
    // Only a leading "@" is replaced: "@res/" becomes the root followed by "res/", while
    // "/opt/data/" passes through unchanged. Input entries are treated differently below, where
    // just an entry equal to "@" is replaced, so "res" reaches setSearchPaths still relative.
    auto expand = [&](const std::string& s) { return s.rfind('@', 0) == 0 ? root + s.substr(1) : s; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> entries, expected;
        for (const std::string& e : c.entries)
            entries.push_back(e == "@" ? root : e);
        for (const std::string& e : c.expected)
            expected.push_back(expand(e));
        // Each call replaces the list instead of adding to it, which is why the last case, with no
        // entries, ends with the root alone.
        files->setSearchPaths(entries);
        EXPECT_EQ(files->searchPathsOf(), expected);
    }
}

TEST_F(FileUtilsTest, SetResolutionOrderAddsSlashesAndTheEmptyDirectory)
{
    struct Case {
        const char* name;
        std::vector<std::string> entries, expected;
    };
    const Case cases[] = {
        {"slash added, empty appended", {"hd", "sd/"}, {"hd/", "sd/", ""}},
        {"empty listed: not appended again", {"hd", ""}, {"hd/", ""}},
        {"nothing listed", {}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files->setResolutionOrder(c.entries);
        EXPECT_EQ(files->resolutionOrderOf(), c.expected);
    }
    // The last case left only the empty directory in the list. The added one goes behind it and
    // gets no slash, unlike entries given to setResolutionOrder.
    files->addResolutionDirectory("raw");
    EXPECT_EQ(files->resolutionOrderOf(), (std::vector<std::string>{"", "raw"}));
}

TEST_F(FileUtilsTest, FullPathTriesSearchPathsThenResolutionDirectories)
{
    // The same names exist in several places on purpose: c.png with and without the hd directory,
    // b.png under res and under the root. The distinct paths show which candidate won.
    tree.write("res/hd/c.png", "c");
    tree.write("res/c.png", "c-sd");
    tree.write("res/b.png", "b");
    tree.write("a.png", "a");
    tree.write("b.png", "b-root");
    tree.write("res/sub/hd/x.png", "x");
    tree.write("zoUI/DemoLogin/DemoLogin.json", "{}");
    // The two entries differ in form: the first lacks its final slash, the second has it. With
    // "hd" the resolution order becomes "hd/" and then "", so c.png is found as res/hd/c.png
    // before res/c.png, and b.png, which has no hd variant, falls through to res/b.png.
    files->setSearchPaths({tree.path("res"), tree.root()});
    files->setResolutionOrder({"hd"});

    struct Case {
        const char* name;
        std::string lookup, expected;
    };
    const Case cases[] = {
        {"resolution directory wins inside a search path", "c.png", tree.path("res/hd/c.png")},
        {"first search path wins", "b.png", tree.path("res/b.png")},
        {"later search path", "a.png", tree.path("a.png")},
        {"resolution directory goes after the name's directory", "sub/x.png", tree.path("res/sub/hd/x.png")},
        {"backslashes searched as slashes", "zoUI\\DemoLogin\\DemoLogin.json",
         tree.path("zoUI/DemoLogin/DemoLogin.json")},
        {"absolute name unchanged", "/no/such/file.png", "/no/such/file.png"},
        {"missing name unchanged", "missing.png", "missing.png"},
        {"empty name stays empty, not the search directory", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files->fullPathFor(c.lookup), c.expected);
    }
}

TEST_F(FileUtilsTest, CachedPathsOutliveTheFileUntilPurged)
{
    const std::string path = tree.write("a.png", "a");
    files->setSearchPaths({tree.root()});
    ASSERT_EQ(files->fullPathFor("a.png"), path);
    // The file is deleted behind the instance's back, so an unchanged answer can only come from
    // the cache.
    fs::remove(path);
    EXPECT_EQ(files->fullPathFor("a.png"), path) << "answered from the cache";
    files->purgeCachedPaths();
    EXPECT_EQ(files->fullPathFor("a.png"), "a.png");

    // The lookup just before missed, yet the recreated file is found without another purge, so a
    // miss is not remembered. The assertion also refills the cache; without it the check after
    // setSearchPaths would pass even if nothing had been emptied.
    tree.write("a.png", "a");
    ASSERT_EQ(files->fullPathFor("a.png"), path);
    fs::remove(path);
    // The list is the same as before, so the cache is emptied even when the search paths do not
    // really change.
    files->setSearchPaths({tree.root()});
    EXPECT_EQ(files->fullPathFor("a.png"), "a.png") << "setSearchPaths empties the cache";
    tree.write("a.png", "a");
    ASSERT_EQ(files->fullPathFor("a.png"), path);
    fs::remove(path);
    files->setResolutionOrder({});
    EXPECT_EQ(files->fullPathFor("a.png"), "a.png") << "setResolutionOrder empties the cache";
}

TEST_F(FileUtilsTest, FilenameLookupRenamesBeforeSearching)
{
    tree.write("images/icon-v2.png", "i");
    files->setSearchPaths({tree.root()});
    files->setFilenameLookup({{"icon.png", "images/icon-v2.png"}});
    EXPECT_EQ(files->fullPathFor("icon.png"), tree.path("images/icon-v2.png"));
    // The name is renamed first and then put behind the directory of the second argument:
    // "/sheets/" plus "images/icon-v2.png". No such file exists, so the result is built without
    // looking at the disk. A second argument without a directory, as in the last check, adds
    // nothing.
    EXPECT_EQ(files->fullPathFromRelative("icon.png", "/sheets/ui.plist"), "/sheets/images/icon-v2.png");
    EXPECT_EQ(files->fullPathFromRelative("other.png", "/sheets/ui.plist"), "/sheets/other.png");
    EXPECT_EQ(files->fullPathFromRelative("other.png", "ui.plist"), "other.png");
}

TEST_F(FileUtilsTest, LoadFilenameLookupInstallsOnlyVersionOneTables)
{
    // Writes a property list that renames a.png to b.png and carries the given version in its
    // metadata. Only b.png exists on disk, so looking up a.png tells whether the table is in
    // force: the bare name means no, the path of b.png means yes.
    auto lookupFile = [&](const char* file, int version) {
        tree.write(file, std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                     "<key>filenames</key><dict><key>a.png</key><string>b.png</string></dict>"
                                     "<key>metadata</key><dict><key>version</key><integer>") +
                             std::to_string(version) + "</integer></dict></dict></plist>");
    };
    tree.write("b.png", "b");
    lookupFile("v2.plist", 2);
    lookupFile("v1.plist", 1);
    files->setSearchPaths({tree.root()});

    // Version 2 has to come first, while no table is installed. Both files hold the same rename,
    // so after version 1 a wrongly accepted version 2 would give the same answer.
    files->loadFilenameLookup("v2.plist");
    EXPECT_EQ(files->fullPathFor("a.png"), "a.png");
    files->loadFilenameLookup("v1.plist");
    EXPECT_EQ(files->fullPathFor("a.png"), tree.path("b.png"));
    files->loadFilenameLookup("missing.plist");
    EXPECT_EQ(files->fullPathFor("a.png"), tree.path("b.png")) << "a missing file leaves the table";
}

TEST_F(FileUtilsTest, ReadsDataAndTextAndFailsSilently)
{
    // The length is given because construction from the bare literal would stop at the zero byte
    // and keep only "ab".
    const std::string contents("ab\0cd", 5);
    tree.write("data.bin", contents);
    tree.write("empty.txt", "");
    fs::create_directories(tree.path("folder"));
    files->setSearchPaths({tree.root()});

    ByteBuffer data = files->readData("data.bin");
    ASSERT_EQ(data.size(), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.bytes()), data.size()), contents);
    EXPECT_EQ(files->readText("data.bin"), contents) << "zero bytes are text like any other";

    // Starts at a wrong value so that the 5 below can only have been written by the call. The
    // returned block belongs to the caller, and the array form of unique_ptr frees it with
    // delete[].
    std::size_t size = 99;
    std::unique_ptr<uint8_t[]> block(files->readFileBytes("data.bin", "rb", &size));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(block[4], 'd');

    ScopedLogCapture log;
    EXPECT_TRUE(files->readData("missing.bin").isNull());
    // An empty file gives the same null buffer as a missing one, so callers cannot tell the two
    // apart from the result.
    EXPECT_TRUE(files->readData("empty.txt").isNull());
    EXPECT_TRUE(files->readData("folder").isNull()) << "a directory is not read";
    EXPECT_EQ(files->readText("missing.bin"), "");
    // Set again because a failed read has to write 0 and not leave the caller's old size in place.
    size = 99;
    EXPECT_EQ(files->readFileBytes("missing.bin", "rb", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(log.lines().empty()) << "missing files are not logged";
}

TEST_F(FileUtilsTest, ExistenceAndAbsolutePaths)
{
    tree.write("a.png", "a");
    EXPECT_TRUE(files->fileExists(tree.path("a.png")));
    EXPECT_TRUE(files->fileExists(tree.root())) << "a directory counts";
    EXPECT_FALSE(files->fileExists(""));
    EXPECT_FALSE(files->fileExists(tree.path("b.png")));

    const std::string name = "vn-fileutils-exists-" + std::to_string(::getpid());
    EXPECT_FALSE(files->fileExists(name));
    std::ofstream(root + name) << "x";
    EXPECT_TRUE(files->fileExists(name)) << "relative paths start at the default root";
    fs::remove(root + name);

    struct Case {
        const char* path;
        bool absolute;
    };
    // Only a leading slash makes a path absolute; a drive letter does not count here.
    const Case cases[] = {
        {"/x.png", true}, {"x.png", false}, {"C:/x.png", false}, {"C:", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(files->isAbsolute(c.path), c.absolute);
    }
}

TEST_F(FileUtilsTest, WritablePathFollowsXdgDataHomeAndIsCreated)
{
    {
        ScopedEnv xdg("XDG_DATA_HOME", tree.path("xdg").c_str());
        const std::string path = files->writablePath();
        EXPECT_EQ(path, tree.path("xdg/vennora/"));
        EXPECT_TRUE(fs::is_directory(path));
    }
    // Unset, empty and relative values are all passed over in favour of HOME. The cast gives the
    // list one element type, as a bare nullptr beside string literals would not deduce. The first
    // pass creates the directory, so the later two show that an existing one is accepted.
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        SCOPED_TRACE(unusable ? unusable : "(unset)");
        ScopedEnv xdg("XDG_DATA_HOME", unusable);
        // Pointing HOME into the tree keeps the test from creating directories in the real home.
        ScopedEnv home("HOME", tree.path("home").c_str());
        const std::string path = files->writablePath();
        EXPECT_EQ(path, tree.path("home/.local/share/vennora/"));
        EXPECT_TRUE(fs::is_directory(path));
    }
}

TEST_F(FileUtilsTest, InstanceIsSharedUntilDestroyed)
{
    files->setSearchPaths({"res"});
    EXPECT_EQ(FileUtils::instance(), files);
    // Two entries: "res/" and the default root appended behind it.
    EXPECT_EQ(FileUtils::instance()->searchPathsOf().size(), 2u);
    // From here on the fixture's pointer is stale, so only instance() is used. A new object may
    // land at the old address, which is why its search paths are compared and not its pointer.
    FileUtils::destroyInstance();
    EXPECT_EQ(FileUtils::instance()->searchPathsOf(), std::vector<std::string>{root}) << "a fresh instance";
}

namespace {

// Method 0 stores the bytes as they are, Z_DEFLATED compresses them. A failed ASSERT returns from
// this helper only, and needs it to return void.
void addZipEntry(zipFile zip, const char* name, const std::string& contents, int method)
{
    zip_fileinfo info{};
    ASSERT_EQ(
        zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, method, Z_DEFAULT_COMPRESSION),
        ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, contents.data(), static_cast<unsigned>(contents.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
}

// Turns a null block into the text "<null>", so success and failure can be compared as strings.
// The size pointer must not be null, since it gives the length of the copied block.
std::string readEntry(FileUtils* files, const std::string& zipPath, const std::string& entry,
                      std::size_t* size)
{
    std::unique_ptr<uint8_t[]> block(files->readZipEntry(zipPath, entry, size));
    return block ? std::string(reinterpret_cast<const char*>(block.get()), *size) : std::string("<null>");
}

} // namespace

TEST_F(FileUtilsTest, ReadsOneZipEntryByCaseSensitiveName)
{
    const std::string zipPath = tree.path("pack.zip");
    // A long run of one letter shrinks greatly when deflated, so the size reported must be the
    // unpacked one to match.
    const std::string text(5000, 'z');
    {
        zipFile zip = zipOpen(zipPath.c_str(), APPEND_STATUS_CREATE);
        ASSERT_NE(zip, nullptr);
        addZipEntry(zip, "readme.txt", text, Z_DEFLATED);
        addZipEntry(zip, "dir/Data.bin", std::string("\x01\x00\x02", 3), 0);
        ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
    }
    std::size_t size = 0;
    EXPECT_EQ(readEntry(files, zipPath, "readme.txt", &size), text);
    EXPECT_EQ(size, text.size());
    EXPECT_EQ(readEntry(files, zipPath, "dir/Data.bin", &size), std::string("\x01\x00\x02", 3));

    struct Case {
        const char* name;
        std::string zip, entry;
    };
    // Read only after zipClose, which writes the directory at the archive's end.
    std::ifstream in(zipPath, std::ios::binary);
    std::string archive((std::istreambuf_iterator<char>(in)), {});
    // A zip archive keeps its central directory at the end, so the first half alone has none.
    tree.write("truncated.zip", archive.substr(0, archive.size() / 2));
    std::string corrupt = archive;
    // A local header takes 30 bytes and "readme.txt" another 10, so offset 40 is the first
    // compressed byte. Renaming the first entry moves that offset. XOR with a nonzero value is
    // sure to change the byte.
    corrupt[40] = static_cast<char>(corrupt[40] ^ 0x55); // inside the first entry's deflate stream
    tree.write("corrupt.zip", corrupt);
    const Case failures[] = {
        {"name differs in case", zipPath, "Readme.txt"},
        {"no such entry", zipPath, "other.txt"},
        {"empty archive path", "", "readme.txt"},
        {"no such archive", tree.path("none.zip"), "readme.txt"},
        {"truncated archive", tree.path("truncated.zip"), "readme.txt"},
        {"corrupt entry data", tree.path("corrupt.zip"), "readme.txt"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so that the 0 expected below proves the failing call cleared it.
        size = 77;
        EXPECT_EQ(readEntry(files, c.zip, c.entry, &size), "<null>");
        EXPECT_EQ(size, 0u);
    }
}
