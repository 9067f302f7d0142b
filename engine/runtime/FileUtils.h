// vn::FileUtils: turns short resource names into full paths (search paths x resolution
// directories, with a cache and an optional renaming table), reads whole files, single zip
// entries and property lists. One instance per process, made by instance() as the platform
// class (FileUtilsLinux) and destroyed by destroyInstance() (the director's purge).
// Main thread only, except that reading by an absolute path touches no shared state, so the
// texture loader thread may read full paths.
//
//     FileUtils* files = FileUtils::instance();
//     files->setSearchPaths({"res"});                 // <root>/res/, then <root>/
//     std::string path = files->fullPathFor("Icon.png");
//     ByteBuffer bytes = files->readData("Icon.png"); // empty when missing: nothing is logged
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/runtime/ByteBuffer.h"
#include "engine/runtime/Variant.h"

namespace vn {

class FileUtils {
public:
    // The single instance, created (and init()ed) on first call; null when init() fails.
    static FileUtils* instance();
    // Deletes the single instance; a later instance() makes a fresh one.
    static void destroyInstance();

    virtual ~FileUtils();
    FileUtils(const FileUtils&) = delete;
    FileUtils& operator=(const FileUtils&) = delete;

    // Forgets every cached look-up.
    virtual void purgeCachedPaths();
    // The whole file as text, zero bytes included; "" when it cannot be read.
    virtual std::string readText(const std::string& name) = 0;
    // The whole file; an empty buffer when it cannot be read.
    virtual ByteBuffer readData(const std::string& name) = 0;
    // A block the caller frees with delete[], or null; *size is the byte count (0 on failure).
    virtual uint8_t* readFileBytes(const std::string& name, const char* mode, std::size_t* size) = 0;
    // One entry of a zip archive (case-sensitive name), as readFileBytes answers.
    virtual uint8_t* readZipEntry(const std::string& zipPath, const std::string& entryName,
                                  std::size_t* size);

    // The first existing search path x resolution directory candidate, else name unchanged.
    virtual std::string fullPathFor(const std::string& name);
    // Installs the "filenames" map of a version-1 lookup property list.
    virtual void loadFilenameLookup(const std::string& name);
    virtual void setFilenameLookup(const VariantMap& map);
    // The directory of relativeFile (up to its last "/") + the looked-up name.
    virtual std::string fullPathFromRelative(const std::string& name, const std::string& relativeFile);

    virtual void setResolutionOrder(const std::vector<std::string>& list);
    // Appends dir as given (no "/" added) and keeps the cache.
    virtual void addResolutionDirectory(const std::string& dir);
    virtual const std::vector<std::string>& resolutionOrderOf() const { return resolutionOrder_; }
    virtual void setSearchPaths(const std::vector<std::string>& list);
    virtual const std::vector<std::string>& searchPathsOf() const { return searchPathList_; }

    // A per-user directory the program may write to, ending in "/".
    virtual std::string writablePath() = 0;
    // True for an existing file or directory; a relative path is taken from the default root.
    virtual bool fileExists(const std::string& path) = 0;
    // The portable rule: a leading "/".
    virtual bool isAbsolute(const std::string& path) const;

    // Process-wide flag kept for callers that set it; nothing reads it.
    virtual void setPopupNotify(bool notify);
    virtual bool popupNotify() const;

    // Property lists found by fullPathFor; empty when missing, malformed or of the other kind.
    virtual VariantMap readDictionary(const std::string& name);
    // Writes map as a property-list file at path (used as given); true when saved.
    virtual bool writeDictionary(const VariantMap& map, const std::string& path);
    virtual VariantList readList(const std::string& name);

    // The default resource root (ending in "/"), the last search path unless listed.
    const std::string& defaultResourceRoot() const { return defaultRoot_; }

protected:
    FileUtils() = default;

    virtual bool init();
    virtual std::string lookupFilename(const std::string& name);
    virtual std::string pathInDirectories(const std::string& name, const std::string& resolutionDirectory,
                                          const std::string& searchPath);
    virtual std::string joinIfExists(const std::string& directory, const std::string& name);

    VariantMap filenameLookup_;
    std::vector<std::string> resolutionOrder_;
    std::vector<std::string> searchPathList_;
    std::string defaultRoot_;
    std::unordered_map<std::string, std::string> fullPathCache_;
};

} // namespace vn
