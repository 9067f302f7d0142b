/*
 * Finds the resource folder by testing candidates for the marker file, then moves the process into
 * it. The constructor does the search and stores the outcome, so enter and notFoundMessage work
 * from the stored names without searching again. Folders are compared as resolved strings with a
 * trailing slash, which lets plain string equality recognise the same folder reached by different
 * routes.
 */
#include "app/ResourceFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// Set by the build: the build tree's link to the source resources and the installed data
// directory, each relative to the directory the program is in.
#ifndef VN_RESOURCES_BESIDE_BUILT_PROGRAM
#define VN_RESOURCES_BESIDE_BUILT_PROGRAM "../share/vennora/"
#endif
#ifndef VN_RESOURCES_BESIDE_INSTALLED_PROGRAM
#define VN_RESOURCES_BESIDE_INSTALLED_PROGRAM "../share/vennora/"
#endif

std::string withTrailingSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// The folder without links and "..", or "" when it does not exist.
std::string resolved(const std::string& folder)
{
    char buffer[PATH_MAX];
    return ::realpath(folder.c_str(), buffer) ? withTrailingSlash(buffer) : std::string();
}

// A folder that does not exist, as it would be named: without "." and "..".
std::string normalised(const std::string& folder)
{
    // Works on the text alone, so the folder need not exist: "/opt/bin/../share/vennora/" becomes
    // "/opt/share/vennora/".
    return withTrailingSlash(std::filesystem::path(folder).lexically_normal().string());
}

bool holdsResources(const std::string& folder)
{
    struct stat info {};
    const std::string marker = folder + ResourceFolders::markerFile;
    // stat follows links, so a link to a regular file counts, while a directory with the marker's
    // name does not.
    return ::stat(marker.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string currentDirectory()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? withTrailingSlash(buffer) : std::string("./");
}

} // namespace

ResourceFolders ResourceFolders::forProgramIn(const std::string& programDirectory)
{
    std::vector<std::string> beside;
    // An empty directory must be skipped: withTrailingSlash would turn it into "/" and the search
    // would start at the root.
    if (!programDirectory.empty()) {
        const std::string base = withTrailingSlash(programDirectory);
        beside.push_back(base + VN_RESOURCES_BESIDE_BUILT_PROGRAM);
        beside.push_back(base + VN_RESOURCES_BESIDE_INSTALLED_PROGRAM);
    }
    return ResourceFolders(currentDirectory(), beside);
}

ResourceFolders::ResourceFolders(const std::string& workingDirectory,
                                 const std::vector<std::string>& besideProgram)
{
    std::vector<std::string> candidates{workingDirectory};
    candidates.insert(candidates.end(), besideProgram.begin(), besideProgram.end());
    for (const std::string& candidate : candidates) {
        const std::string real = resolved(candidate);
        const std::string name = real.empty() ? normalised(candidate) : real;
        bool again = false;
        // The two folders beside the program have the same default, so unless the build sets them
        // apart the second is dropped here.
        for (const std::string& earlier : tried_)
            again = again || name == earlier;
        if (again)
            continue;
        tried_.push_back(name);
        // When no candidate passes, folder_ stays empty, which is what found() tests.
        if (!real.empty() && holdsResources(real)) {
            folder_ = real;
            return;
        }
    }
}

std::string ResourceFolders::notFoundMessage() const
{
    std::string folders;
    for (const std::string& folder : tried_)
        folders += (folders.empty() ? "" : ", ") + folder;
    return std::string("vennora: cannot find its resources: no ") + markerFile + " in " + folders;
}

bool ResourceFolders::enter() const
{
    if (!found()) {
        std::fprintf(stderr, "%s\n", notFoundMessage().c_str());
        return false;
    }
    // folder_ is already resolved, so the current directory is resolved too before the comparison.
    if (resolved(currentDirectory()) == folder_)
        return true;
    if (::chdir(folder_.c_str()) != 0) {
        std::fprintf(stderr, "vennora: cannot enter its resource folder %s: %s\n", folder_.c_str(),
                     std::strerror(errno));
        return false;
    }
    return true;
}
