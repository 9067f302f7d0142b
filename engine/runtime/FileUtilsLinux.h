// vn::FileUtilsLinux: the Linux parts of the file utilities: POSIX file reading, the
// existence test, the absolute-path test (a leading "/"), the per-user writable directory
// ($XDG_DATA_HOME/vennora/, by default ~/.local/share/vennora/) and the default resource
// root (the working directory at the first init of the process). Resource names written
// with "\" are searched with "/". Made only by FileUtils::instance(); main thread.
#pragma once

#include "engine/runtime/FileUtils.h"

namespace vn {

class FileUtilsLinux : public FileUtils {
public:
    std::string readText(const std::string& name) override;
    ByteBuffer readData(const std::string& name) override;
    // mode is ignored: files are always read as bytes.
    uint8_t* readFileBytes(const std::string& name, const char* mode, std::size_t* size) override;
    std::string writablePath() override;
    bool fileExists(const std::string& path) override;
    bool isAbsolute(const std::string& path) const override;

    // The directory of the running program (symbolic links resolved), ending in "/"; ""
    // when the system does not say.
    static std::string programDirectory();

protected:
    friend class FileUtils;
    FileUtilsLinux() = default;

    bool init() override;
    std::string pathInDirectories(const std::string& name, const std::string& resolutionDirectory,
                                  const std::string& searchPath) override;
    std::string joinIfExists(const std::string& directory, const std::string& name) override;

private:
    // A regular file whole; the null buffer when it is empty, missing or cannot be read.
    static ByteBuffer readRegularFile(const std::string& fullPath);
};

} // namespace vn
