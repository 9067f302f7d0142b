// vntest::TempDir: a fresh directory under /tmp for one test, removed with everything in it
// when the object goes. path() is empty (and ok() false) when it could not be made. Owned by
// the test that makes it; main thread.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vntest {

class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/vn-test-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            path_ = made;
    }
    ~TempDir()
    {
        // A destructor must not throw: what cannot be removed stays.
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace vntest
