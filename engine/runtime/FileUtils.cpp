/*
 * Resolves resource names to paths and reads zip entries and property lists on top of the platform
 * class's file access. A name passes through the renaming table, then is tried in each search path
 * with each resolution directory, and the first hit is cached. The setters that replace a list or
 * the table clear that cache, since its paths were found under the old settings.
 */
#include "engine/runtime/FileUtils.h"

#include <cstdio>
#include <limits>

#include <minizip/unzip.h>

#include "engine/runtime/FileUtilsLinux.h"
#include "engine/runtime/PropertyListReader.h"
#include "engine/runtime/PropertyListWriter.h"

namespace vn {

namespace {

// Null until instance() succeeds; owned here and deleted by destroyInstance().
FileUtils* fileUtilsInstance = nullptr;
bool popupNotifyFlag = true;

// A zip entry is held whole in memory; its stated size is trusted only this far.
constexpr uint64_t maxZipEntryBytes = uint64_t{1} << 30; // 1 GiB
// Deflate cannot expand data by more than about 1032:1, so a larger stated size is a lie.
constexpr uint64_t maxDeflateRatio = 1032;

// Answers 0 on failure too, which makes readZipEntry reject any entry with a non-zero compressed
// size.
uint64_t fileSizeOf(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    uint64_t size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long end = std::ftell(file);
        size = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    std::fclose(file);
    return size;
}

} // namespace

FileUtils* FileUtils::instance()
{
    if (!fileUtilsInstance) {
        FileUtils* files = new FileUtilsLinux();
        // The pointer is stored only after init succeeds, so a failed attempt leaves it null and
        // the next call tries again.
        if (!files->init()) {
            delete files;
            return nullptr;
        }
        fileUtilsInstance = files;
    }
    return fileUtilsInstance;
}

// Pointers obtained earlier from instance() dangle after this. Resetting to null lets the next
// call build a new object with default search settings.
void FileUtils::destroyInstance()
{
    delete fileUtilsInstance;
    fileUtilsInstance = nullptr;
}

FileUtils::~FileUtils() = default;

// Copies defaultRoot_ as it stands, so a derived class has to set the root before calling this.
bool FileUtils::init()
{
    searchPathList_.push_back(defaultRoot_);
    resolutionOrder_.push_back("");
    return true;
}

void FileUtils::purgeCachedPaths()
{
    fullPathCache_.clear();
}

uint8_t* FileUtils::readZipEntry(const std::string& zipPath, const std::string& entryName, std::size_t* size)
{
    if (size)
        *size = 0;
    if (zipPath.empty() || entryName.empty())
        return nullptr;
    unzFile archive = unzOpen64(zipPath.c_str());
    if (!archive)
        return nullptr;
    uint8_t* block = nullptr;
    unz_file_info64 info{};
    const int caseSensitive = 1;
    if (unzLocateFile(archive, entryName.c_str(), caseSensitive) == UNZ_OK &&
        unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK) {
        // The stated sizes come from the archive itself: bound them by the archive's size
        // before allocating, so a few hundred hostile bytes cannot ask for gigabytes.
        const uint64_t archiveBytes = fileSizeOf(zipPath);
        // The order matters: compressed_size is bounded by the archive's size before it is
        // multiplied. For 100 compressed bytes the limit is 100 * 1032 + 1024 = 104224 bytes; the
        // extra 1024 leaves room for tiny entries.
        const bool plausible = info.uncompressed_size <= maxZipEntryBytes &&
                               info.compressed_size <= archiveBytes &&
                               info.uncompressed_size <= info.compressed_size * maxDeflateRatio + 1024 &&
                               info.uncompressed_size <= std::numeric_limits<unsigned>::max();
        if (plausible && unzOpenCurrentFile(archive) == UNZ_OK) {
            const std::size_t wanted = static_cast<std::size_t>(info.uncompressed_size);
            // One byte at least, so that an empty entry still answers a block.
            ByteBuffer entry = ByteBuffer::tryAllocate(wanted ? wanted : 1);
            const int got = entry.isNull()
                                ? -1
                                : unzReadCurrentFile(archive, entry.bytes(), static_cast<unsigned>(wanted));
            // Closing checks the CRC once the whole entry was read.
            const int closed = unzCloseCurrentFile(archive);
            // A short read or a failed close drops the buffer, so the caller gets the complete
            // entry or null with size 0.
            if (got >= 0 && static_cast<std::size_t>(got) == wanted && closed == UNZ_OK) {
                block = entry.release();
                if (size)
                    *size = wanted;
            }
        }
    }
    unzClose(archive);
    return block;
}

std::string FileUtils::fullPathFor(const std::string& name)
{
    // An empty name would otherwise "resolve" to the first search directory itself.
    if (name.empty())
        return name;
    // Leaves before the renaming table and the cache, neither of which is locked, so absolute
    // names use no shared state.
    if (isAbsolute(name))
        return name;
    auto cached = fullPathCache_.find(name);
    // A cached path is returned without checking the disk again.
    if (cached != fullPathCache_.end())
        return cached->second;
    const std::string lookedUp = lookupFilename(name);
    // Search paths take precedence over resolutions: with {"/a/", "/b/"} and {"hd/", ""}, "x.png"
    // tries /a/hd/x.png, /a/x.png, /b/hd/x.png, then /b/x.png.
    for (const std::string& searchPath : searchPathList_) {
        for (const std::string& resolution : resolutionOrder_) {
            std::string path = pathInDirectories(lookedUp, resolution, searchPath);
            if (!path.empty()) {
                fullPathCache_[name] = path;
                return path;
            }
        }
    }
    // Misses are not cached, so a file that appears later is still found.
    return name;
}

std::string FileUtils::lookupFilename(const std::string& name)
{
    auto entry = filenameLookup_.find(name);
    // Renames once only; the result is not looked up again.
    return entry == filenameLookup_.end() ? name : entry->second.asString();
}

std::string FileUtils::pathInDirectories(const std::string& name, const std::string& resolutionDirectory,
                                         const std::string& searchPath)
{
    const std::size_t slash = name.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    // The resolution directory goes after the name's own directory: "img/x.png" with "hd/" under
    // "/a/" gives /a/img/hd/x.png.
    return joinIfExists(searchPath + directory + resolutionDirectory, file);
}

std::string FileUtils::joinIfExists(const std::string& directory, const std::string& name)
{
    std::string path = directory;
    // An empty directory gets no slash, which would turn a relative name into an absolute one.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return fileExists(path) ? path : std::string();
}

// An unreadable list or a version other than 1 keeps the current table, but a version-1 list
// without "filenames" replaces it with an empty one.
void FileUtils::loadFilenameLookup(const std::string& name)
{
    VariantMap dict = readDictionary(fullPathFor(name));
    if (dict.empty())
        return;
    auto metadata = dict.find("metadata");
    if (metadata == dict.end())
        return;
    const VariantMap& meta = metadata->second.asMap();
    auto version = meta.find("version");
    if (version == meta.end() || version->second.asInt() != 1)
        return;
    auto filenames = dict.find("filenames");
    setFilenameLookup(filenames == dict.end() ? VariantMap{} : filenames->second.asMap());
}

void FileUtils::setFilenameLookup(const VariantMap& map)
{
    fullPathCache_.clear();
    filenameLookup_ = map;
}

// "ui/menu.plist" and "a.png" give "ui/a.png"; the result is not checked for existence.
std::string FileUtils::fullPathFromRelative(const std::string& name, const std::string& relativeFile)
{
    const std::size_t slash = relativeFile.rfind('/');
    const std::string directory =
        slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    return directory + lookupFilename(name);
}

void FileUtils::setResolutionOrder(const std::vector<std::string>& list)
{
    fullPathCache_.clear();
    resolutionOrder_.clear();
    bool sawEmpty = false;
    for (const std::string& entry : list) {
        if (entry.empty()) {
            sawEmpty = true;
            resolutionOrder_.push_back(entry);
        } else {
            resolutionOrder_.push_back(entry.back() == '/' ? entry : entry + "/");
        }
    }
    // The plain directory has to be tried as well, so "" goes last unless the caller placed it:
    // {"hd"} becomes {"hd/", ""}.
    if (!sawEmpty)
        resolutionOrder_.push_back("");
}

void FileUtils::addResolutionDirectory(const std::string& dir)
{
    resolutionOrder_.push_back(dir);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& list)
{
    fullPathCache_.clear();
    searchPathList_.clear();
    bool hasRoot = false;
    for (const std::string& entry : list) {
        // With root "/app/", "res" becomes "/app/res/". The slash is added before the comparison
        // below so that "/app" also counts as the root.
        std::string path = isAbsolute(entry) ? entry : defaultRoot_ + entry;
        if (!path.empty() && path.back() != '/')
            path += '/';
        hasRoot = hasRoot || path == defaultRoot_;
        searchPathList_.push_back(path);
    }
    if (!hasRoot)
        searchPathList_.push_back(defaultRoot_);
}

bool FileUtils::isAbsolute(const std::string& path) const
{
    return !path.empty() && path[0] == '/';
}

void FileUtils::setPopupNotify(bool notify)
{
    popupNotifyFlag = notify;
}

bool FileUtils::popupNotify() const
{
    return popupNotifyFlag;
}

VariantMap FileUtils::readDictionary(const std::string& name)
{
    ByteBuffer bytes = readData(name);
    if (bytes.isNull())
        return {};
    return DictMaker().dictionaryFromData(bytes.bytes(), bytes.size());
}

VariantList FileUtils::readList(const std::string& name)
{
    ByteBuffer bytes = readData(name);
    if (bytes.isNull())
        return {};
    return DictMaker().listFromData(bytes.bytes(), bytes.size());
}

bool FileUtils::writeDictionary(const VariantMap& map, const std::string& path)
{
    return writePropertyListFile(map, path);
}

} // namespace vn
