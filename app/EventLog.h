// EventLog: the file that the simulation appends one JSON line to per evaluated event
// (VENNORA_EVENT_LOG), each line written whole with one write and no buffer of ours, so that
// a crash or a kill loses at most the line being written. A file that cannot be opened, or
// a write that fails later (a full disk, a file size limit, an I/O error), is reported once
// through DiagnosticNotices; the log then stops (a line cut short by the failure is taken
// back) and the program goes on. A plain automatic object of main, registered as shared()
// while it is open; main thread only.
//
//     EventLog log(path);                       // reported if it cannot be opened
//     if (EventLog* shared = EventLog::shared())
//         shared->append(line);                 // without the line feed
#pragma once

#include <cstdint>
#include <string>

class EventLog {
public:
    explicit EventLog(std::string path);
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // The open log of the process, or null (none asked for, or it cannot be written).
    static EventLog* shared();
    // Seconds on the steady clock since the program started.
    static double secondsSinceStart();

    // Appends the line and a line feed; false (reported once, the log closed) when it fails,
    // and false without a word once it has failed.
    bool append(const std::string& line);

    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    uint64_t linesWritten() const { return lines_; }

private:
    void fail(const char* what, int error);

    std::string path_;
    int fd_ = -1;
    uint64_t lines_ = 0;
};
