// ResourceFolders: where Vennora's resources are (images, emotion files, UI files), so that
// it runs wherever it is started from. The working directory comes first, as it always
// has; when it does not hold them, the resource folder beside the program: the one its
// build tree links to, or the installed data directory (share/vennora). The folder found
// becomes the working directory, where the program opens its files by plain name. A plain
// value made once by main before anything reads a file; main thread.
//
//     const ResourceFolders folders = ResourceFolders::forProgramIn(programDirectory);
//     if (!folders.found() || !folders.enter())
//         return 2;   // the reason is on stderr
#pragma once

#include <string>
#include <vector>

class ResourceFolders {
public:
    // A folder holds the resources when this file is in it: the image the world is made of.
    static constexpr char markerFile[] = "Event.png";

    // The working directory, then the folders beside a program in programDirectory: the
    // build tree's link to the resources, the installed data directory.
    static ResourceFolders forProgramIn(const std::string& programDirectory);

    // Tries workingDirectory, then the folders beside the program, in order, up to the
    // first that holds the resources. A folder that is one tried before (after links and
    // "..") is not tried again.
    ResourceFolders(const std::string& workingDirectory, const std::vector<std::string>& besideProgram);

    bool found() const { return !folder_.empty(); }
    // The folder that holds the resources (resolved, ending in "/"), or "".
    const std::string& folder() const { return folder_; }
    // The folders tried, in order (resolved where they exist, else without "." and ".."),
    // each ending in "/".
    const std::vector<std::string>& tried() const { return tried_; }
    // One line for stderr: that no resources were found, naming the folders tried.
    std::string notFoundMessage() const;

    // Makes folder() the working directory (nothing to do when it is already). False, with
    // a line on stderr, when nothing was found or the folder cannot be entered.
    bool enter() const;

private:
    std::vector<std::string> tried_;
    std::string folder_;
};
