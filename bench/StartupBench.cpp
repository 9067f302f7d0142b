// Start-up cost: the time from starting the process to its first presented frame, for
// vennora (VENNORA_END_AFTER_FRAMES=1 makes it print the moment of its first swap and end)
// and for a program that only opens a GLEW-initialised GLFW window and swaps once. Both
// print the moment on the steady clock, which is system-wide, so the parent's reading just
// before fork and the child's reading subtract directly. Runs alternate between the two;
// the figures are medians. Needs an X display (DISPLAY).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int defaultRuns = 11;

int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Starts program in directory, reads its output up to the "presented at T ns" line and
// answers T minus the moment just before the start, in milliseconds; nullopt on failure.
std::optional<double> timeToFirstFrame(const std::string& program, const std::string& directory)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return std::nullopt;
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const int64_t start = steadyNanoseconds();
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        dup2(pipeFds[1], STDOUT_FILENO);
        if (chdir(directory.c_str()) != 0)
            _exit(126);
        execv(argv[0], argv);
        _exit(127);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return std::nullopt;
    }

    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);

    const char marker[] = "presented at ";
    const auto at = output.find(marker);
    if (at == std::string::npos) {
        std::fprintf(stderr, "bench_startup: %s printed no first-frame line (status %d)\n", program.c_str(),
                     WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return std::nullopt;
    }
    const long long presented = std::atoll(output.c_str() + at + std::strlen(marker));
    return static_cast<double>(presented - start) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

bool isDirectory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_startup: needs an X display (set DISPLAY, e.g. to an Xvfb server)\n");
        return 2;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultRuns;
    setenv("VENNORA_END_AFTER_FRAMES", "1", 1);

    const std::string vennora = VN_BINARY_DIR "/app/vennora";
    const std::string reference = VN_BINARY_DIR "/bench/startup_reference";
    const std::string resources = VN_SOURCE_DIR "/resources";
    const std::string directory = isDirectory(resources) ? resources : VN_SOURCE_DIR;

    // One unmeasured run each: the first start pays for loading the libraries from disk.
    if (!timeToFirstFrame(vennora, directory) || !timeToFirstFrame(reference, directory))
        return 1;

    std::vector<double> ours, theirs;
    for (int i = 0; i < runs; ++i) {
        const auto a = timeToFirstFrame(vennora, directory);
        const auto b = timeToFirstFrame(reference, directory);
        if (!a || !b)
            return 1;
        ours.push_back(*a);
        theirs.push_back(*b);
    }
    const double oursMs = median(ours);
    const double referenceMs = median(theirs);
    std::printf(
        "{\"bench\": \"startup_to_first_frame\", \"n\": %d, \"ours_ms\": %.3f, \"reference_ms\": %.3f, "
        "\"ratio\": %.3f}\n",
        runs, oursMs, referenceMs, oursMs / referenceMs);
    return 0;
}
