/*
 * Resolves and reads files through POSIX calls. The three read methods turn a name into a path
 * with fullPathFor and share readRegularFile, so they agree on what counts as unreadable and
 * differ only in the form of the result. init stores the resource root in defaultRoot_, which
 * fileExists puts before relative paths, so init has to come first. Names used for searching get
 * forward slashes before the base class sees them. writablePath creates the folder it answers and
 * falls back to the program's own directory.
 */
#include "engine/runtime/FileUtilsLinux.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vn {

namespace {

constexpr const char* applicationFolder = "vennora";

std::string withForwardSlashes(std::string text)
{
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

// An empty path becomes "/", the file system root, so a caller for whom empty means "none" must
// test for that first, as writablePath does.
std::string withTrailingSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// Creates path and its missing parents; true when it exists as a directory afterwards.
bool makeDirectories(const std::string& path)
{
    std::string partial;
    std::size_t start = 0;
    // For "/home/u" the passes give "" (skipped), "/home" and "/home/u"; then start is past the
    // end and the loop stops.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        partial = path.substr(0, slash);
        // EEXIST is no failure here, since the upper directories usually exist already. Mode 0700
        // keeps new ones private to the user.
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        start = slash + 1;
    }
    // mkdir also reports EEXIST for a plain file of that name, so only this check proves that path
    // is a directory.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string homeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    // The password database stands in when HOME is unset or empty.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return {};
}

} // namespace

std::string FileUtilsLinux::programDirectory()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    // readlink writes no terminating zero, so the length it returned decides where the string
    // ends.
    std::string path(buffer, static_cast<std::size_t>(length));
    // Keeps the last slash: "/opt/game/run" gives "/opt/game/".
    return path.substr(0, path.rfind('/') + 1);
}

bool FileUtilsLinux::init()
{
    // Taken once per process, so a later chdir does not move the resources.
    static std::once_flag once;
    static std::string root;
    // If getcwd fails, root stays empty and the call still counts as done, so later calls of init
    // answer false too.
    std::call_once(once, [] {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer))
            root = withTrailingSlash(buffer);
    });
    if (root.empty())
        return false;
    defaultRoot_ = root;
    return FileUtils::init();
}

ByteBuffer FileUtilsLinux::readRegularFile(const std::string& fullPath)
{
    if (fullPath.empty())
        return {};
    const int fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    ByteBuffer contents;
    struct stat info {};
    // fstat asks about the descriptor already open, so type and size belong to the very file that
    // is read. The type test matters because a directory can be opened read-only as well.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        const std::size_t bytes = static_cast<std::size_t>(info.st_size);
        contents = ByteBuffer::tryAllocate(bytes);
        std::size_t got = 0;
        // One read may deliver fewer bytes than asked for, so each pass continues at got. An
        // interrupted call is repeated; an error or an early end leaves got short. A failed
        // allocation skips the loop and ends in the same check below.
        while (!contents.isNull() && got < bytes) {
            const ssize_t n = ::read(fd, contents.bytes() + got, bytes - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        if (got != bytes)
            contents.clear(); // shorter than its size said: a failed read
    }
    ::close(fd);
    return contents;
}

uint8_t* FileUtilsLinux::readFileBytes(const std::string& name, const char* mode, std::size_t* size)
{
    (void)mode;
    ByteBuffer contents = readRegularFile(fullPathFor(name));
    // Taken before release, while the buffer still holds the bytes.
    if (size)
        *size = contents.size();
    return contents.release();
}

ByteBuffer FileUtilsLinux::readData(const std::string& name)
{
    return readRegularFile(fullPathFor(name));
}

std::string FileUtilsLinux::readText(const std::string& name)
{
    const ByteBuffer contents = readRegularFile(fullPathFor(name));
    if (contents.isNull())
        return {};
    return std::string(reinterpret_cast<const char*>(contents.bytes()), contents.size());
}

std::string FileUtilsLinux::writablePath()
{
    // XDG: an unset, empty or relative XDG_DATA_HOME means ~/.local/share.
    std::string base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') {
        base = dataHome;
    } else {
        const std::string home = homeDirectory();
        if (!home.empty())
            base = withTrailingSlash(home) + ".local/share";
    }
    if (!base.empty()) {
        const std::string path = withTrailingSlash(base) + applicationFolder + "/";
        if (makeDirectories(path.substr(0, path.size() - 1)))
            return path;
    }
    return programDirectory();
}

bool FileUtilsLinux::fileExists(const std::string& path)
{
    if (path.empty())
        return false;
    // Only the default root is tried for a relative path, not the search directories. A directory
    // counts as existing too, since the file type is not looked at.
    const std::string full = isAbsolute(path) ? path : defaultRoot_ + path;
    struct stat info {};
    return ::stat(full.c_str(), &info) == 0;
}

bool FileUtilsLinux::isAbsolute(const std::string& path) const
{
    return !path.empty() && path[0] == '/';
}

std::string FileUtilsLinux::pathInDirectories(const std::string& name, const std::string& resolutionDirectory,
                                              const std::string& searchPath)
{
    // Linux treats a backslash as an ordinary character of a file name, so an unconverted
    // "ui\a.png" would not be looked for inside "ui".
    return FileUtils::pathInDirectories(withForwardSlashes(name), withForwardSlashes(resolutionDirectory),
                                        withForwardSlashes(searchPath));
}

std::string FileUtilsLinux::joinIfExists(const std::string& directory, const std::string& name)
{
    return FileUtils::joinIfExists(withForwardSlashes(directory), withForwardSlashes(name));
}

} // namespace vn
