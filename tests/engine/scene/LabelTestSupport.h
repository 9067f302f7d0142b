// Helpers of the label suites: a resource directory under /tmp that the file utilities
// search first (removed with the object), and little-endian writers for binary font files.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/runtime/FileUtils.h"

namespace vn::testing {

// Redirects the shared FileUtils to a fresh directory while an object lives, and puts the earlier
// search paths back in its destructor. Tests fill the directory through write and copy, which
// return the full path of the new file. The put functions build up binary contents byte by byte
// for the byte form of write.
class TempResourceDir {
public:
    TempResourceDir()
    {
        // mkdtemp overwrites the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/vn-labels-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        root_ = made ? made : "/tmp";
        FileUtils* files = FileUtils::instance();
        previous_ = files->searchPathsOf();
        files->setSearchPaths({root()});
        // Purging stops lookups cached under the earlier search paths from being answered with old
        // results.
        files->purgeCachedPaths();
    }
    ~TempResourceDir()
    {
        FileUtils* files = FileUtils::instance();
        files->setSearchPaths(previous_);
        files->purgeCachedPaths();
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(root_, ignored);
    }
    // A copy would restore the paths and delete the directory a second time.
    TempResourceDir(const TempResourceDir&) = delete;
    TempResourceDir& operator=(const TempResourceDir&) = delete;

    std::string root() const { return root_ + "/"; }
    std::string path(const std::string& relative) const { return root() + relative; }
    std::string write(const std::string& relative, const std::string& contents) const
    {
        const std::filesystem::path full = path(relative);
        std::filesystem::create_directories(full.parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete when
        // its path is returned.
        std::ofstream(full, std::ios::binary) << contents;
        return full.string();
    }
    std::string write(const std::string& relative, const std::vector<uint8_t>& bytes) const
    {
        return write(relative, std::string(bytes.begin(), bytes.end()));
    }
    std::string copy(const std::string& from, const std::string& relative) const
    {
        const std::filesystem::path full = path(relative);
        std::filesystem::create_directories(full.parent_path());
        std::filesystem::copy_file(from, full, std::filesystem::copy_options::overwrite_existing);
        return full.string();
    }

private:
    std::string root_;
    std::vector<std::string> previous_;
};

inline void putU8(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
}
inline void putU16(std::vector<uint8_t>& out, uint32_t v)
{
    putU8(out, v & 0xFF);
    putU8(out, (v >> 8) & 0xFF);
}
inline void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    // Low half first: 0x12345678 is appended as 78 56 34 12.
    putU16(out, v & 0xFFFF);
    putU16(out, (v >> 16) & 0xFFFF);
}

} // namespace vn::testing
