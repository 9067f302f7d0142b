// The diagnostic modes of the real vennora under an X server of the test's own: the event
// log of a simulation started through the title menu (typed into with xdotool) parses line
// by line and agrees with vennora-emotion given the same files and events; two runs with the
// same seed log the same evaluations; the frame capture writes every presented frame of the
// title menu until the frame limit ends the program; and bad values, an unusable directory,
// a directory as the log and a full disk (a file size limit in the child) are each told
// once, on stderr and on screen, while the program runs on to a normal close; so is a log
// pipe whose reader goes away.
// Every step waits for the state it checks: a file's lines, a log line or a picture.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/X11Windows.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double startSeconds = 30.0; // generous: the sanitizer build starts slowly
constexpr double stateSeconds = 60.0; // for each awaited state
constexpr double exitSeconds = 30.0;
constexpr int fieldX = 450, fieldY = 332; // the count's text field, window pixels from the top left
constexpr int startX = 450, startY = 437; // the start button
constexpr int closeX = 880, closeY = 620; // the close button
constexpr int agents = 300;
constexpr std::size_t loggedEvents = 25; // evaluations each run waits for

const std::string resources = VN_SOURCE_DIR "/resources";
const std::string vennora = VN_BINARY_DIR "/app/vennora";
const std::string emotionTool = VN_BINARY_DIR "/tools/vennora-emotion/vennora-emotion";

using vntest::TempDir;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file's complete lines (a last line without its line feed is still being written).
std::vector<std::string> completeLines(const std::string& path)
{
    const std::string text = readFile(path);
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(text.substr(from, end - from));
    return lines;
}

std::size_t occurrences(const std::string& text, const std::string& fragment)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++n;
    return n;
}

ChildProcess::EnvChanges environment(const ChildProcess::EnvChanges& modes)
{
    ChildProcess::EnvChanges env = modes;
    env["LIBGL_ALWAYS_SOFTWARE"] = "1";
    for (const char* name : {"VENNORA_EVENT_LOG", "VENNORA_SEED", "VENNORA_CAPTURE", "VENNORA_CAPTURE_EVERY",
                             "VENNORA_END_AFTER_FRAMES"})
        if (!env.count(name))
            env[name] = std::nullopt;
    // As for the other program tests: the leak check's unwinder deadlocks in Mesa's code
    // generator; the engine's own leaks are checked by the unit suites.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    return env;
}

// Runs a program with these arguments (no shell), stdin from a file when given and stdout
// into a file; its exit status, -1 when it did not run.
int run(const std::vector<std::string>& args, const std::string& in = "", const std::string& out = "")
{
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (!in.empty())
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    if (!out.empty())
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> words = {"xdotool"};
    words.insert(words.end(), args.begin(), args.end());
    return run(words);
}

rapidjson::Document parse(const std::string& line)
{
    rapidjson::Document document;
    document.Parse(line.c_str());
    return document;
}

std::string serialised(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

// The line without the fields that tell when it was written.
std::string withoutTimes(const std::string& line)
{
    rapidjson::Document document = parse(line);
    if (!document.IsObject())
        return line;
    document.RemoveMember("frame");
    document.RemoveMember("seconds");
    return serialised(document);
}

// An 8-bit RGB PNG decoded by libpng; nullopt when the file is no such picture.
struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // rows from the top
};
std::optional<Png> readPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    Png png{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    png.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr))
        return std::nullopt;
    return png;
}

bool red(const uint8_t* p)
{
    return p[0] >= 150 && p[1] < 80 && p[2] < 80;
}

// Red pixels in the band under the title where the diagnostic notices show.
int redUnderTitle(int width, const std::function<const uint8_t*(int, int)>& at)
{
    int n = 0;
    for (int y = 56; y < 110; ++y)
        for (int x = 0; x < width; ++x)
            n += red(at(x, y));
    return n;
}

class DiagnosticModesProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.started()) << server.failureReason();
        ASSERT_TRUE(x11.connected()) << "cannot connect to the private X server " << server.display();
    }

    // fileSizeLimit: the child's RLIMIT_FSIZE in bytes, its stand-in for a full disk. The
    // child inherits it; this process holds it only while the child is made.
    void start(const ChildProcess::EnvChanges& modes,
               std::optional<unsigned long> fileSizeLimit = std::nullopt)
    {
        rlimit own{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &own), 0);
        if (fileSizeLimit) {
            rlimit limit = own;
            limit.rlim_cur = *fileSizeLimit;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        program.emplace(vennora, resources, environment(modes));
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &own), 0);
        ASSERT_TRUE(program->started());
        const auto found = x11.waitForWindow("Vennora", program->pid(), startSeconds);
        ASSERT_TRUE(found) << "no window titled Vennora; stderr: " << program->standardError();
        window = found->id;
    }

    // Waits until done holds or the time is up; false then.
    bool await(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(stateSeconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (done())
                return true;
            if (!program->running())
                return done();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Types the number of agents into the title menu and starts the simulation.
    void startSimulation(int count)
    {
        const std::string id = std::to_string(window);
        // The pointer comes from outside the window, so the view sees it arrive.
        ASSERT_EQ(xdotool({"mousemove", "1270", "1010"}), 0);
        ASSERT_EQ(xdotool({"mousemove", "--window", id, std::to_string(fieldX), std::to_string(fieldY)}), 0);
        ASSERT_EQ(xdotool({"windowfocus", "--sync", id}), 0);
        ASSERT_EQ(xdotool({"click", "1"}), 0);
        const std::string counted = "\"" + std::to_string(count) + "\" gives the count";
        ASSERT_EQ(xdotool({"type", "--delay", "30", "--", std::to_string(count)}), 0);
        ASSERT_TRUE(await([&] { return program->standardOutput().find(counted) != std::string::npos; }))
            << program->standardOutput();
        ASSERT_EQ(xdotool({"mousemove", "--window", id, std::to_string(startX), std::to_string(startY)}), 0);
        ASSERT_EQ(xdotool({"click", "1"}), 0);
        const std::string made = "HelloWorld: " + std::to_string(count) + " agents made";
        ASSERT_TRUE(await([&] { return program->standardOutput().find(made) != std::string::npos; }))
            << program->standardOutput() << program->standardError();
    }

    // A run to the simulation that logs at least `events` evaluations, then closes.
    std::vector<std::string> loggedRun(const std::string& log, const std::string& seed, std::size_t events)
    {
        start({{"VENNORA_EVENT_LOG", log}, {"VENNORA_SEED", seed}});
        if (HasFatalFailure())
            return {};
        startSimulation(agents);
        if (HasFatalFailure())
            return {};
        EXPECT_TRUE(await([&] { return completeLines(log).size() >= events; })) << completeLines(log).size();
        close();
        return completeLines(log);
    }

    void close()
    {
        ASSERT_EQ(xdotool({"mousemove", "1270", "1010"}), 0);
        EXPECT_TRUE(x11.click(window, closeX, closeY));
        EXPECT_EQ(program->waitForExit(exitSeconds), 1)
            << "a normal close; stderr: " << program->standardError();
    }

    vntest::PrivateXServer server; // first: DISPLAY points at it for all that follows
    X11Windows x11;
    std::optional<ChildProcess> program;
    unsigned long window = 0;
};

TEST_F(DiagnosticModesProgram, TheEventLogParsesAndAgreesWithTheEmotionTool)
{
    const TempDir dir;
    const std::string log = dir.path() + "/mood.jsonl";
    std::ofstream(log) << "{\"an\":\"earlier run\"}\n";
    std::vector<std::string> lines = loggedRun(log, "7", loggedEvents + 1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(lines.size(), loggedEvents + 1);
    EXPECT_EQ(lines[0], "{\"an\":\"earlier run\"}") << "appended to what was there";
    lines.erase(lines.begin());
    EXPECT_EQ(program->standardError(), "") << "nothing went wrong";

    // Every line parses, in time order, one agent fewer each.
    std::string events;
    int64_t lastFrame = 0, lastWorldFrame = 0;
    double lastSeconds = 0.0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const rapidjson::Document line = parse(lines[i]);
        ASSERT_TRUE(line.IsObject());
        for (const char* key : {"frame", "world_frame", "actor", "object", "agents"})
            ASSERT_TRUE(line.HasMember(key) && line[key].IsInt64()) << key;
        ASSERT_TRUE(line.HasMember("seconds") && line["seconds"].IsNumber());
        EXPECT_GT(line["frame"].GetInt64(), lastFrame);
        EXPECT_GT(line["world_frame"].GetInt64(), lastWorldFrame);
        EXPECT_GE(line["seconds"].GetDouble(), lastSeconds);
        EXPECT_EQ(line["agents"].GetInt64(), agents - static_cast<int64_t>(i) - 1);
        EXPECT_LT(line["world_frame"].GetInt64(), line["frame"].GetInt64()) << "the menu's frames came first";
        lastFrame = line["frame"].GetInt64();
        lastWorldFrame = line["world_frame"].GetInt64();
        lastSeconds = line["seconds"].GetDouble();
        events +=
            std::to_string(line["actor"].GetInt64()) + " " + std::to_string(line["object"].GetInt64()) + "\n";
    }

    // The tool on the same files with the same events: the same model, line by line.
    std::ofstream(dir.path() + "/events") << events;
    ASSERT_EQ(run({emotionTool, resources + "/vnr.svc", resources + "/vnr_pattern.svp"},
                  dir.path() + "/events", dir.path() + "/tool.jsonl"),
              0);
    const std::vector<std::string> tool = completeLines(dir.path() + "/tool.jsonl");
    ASSERT_EQ(tool.size(), lines.size() + 1) << "the loaded model, then one line per event";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i) + ": " + lines[i] + "\n tool: " + tool[i + 1]);
        const rapidjson::Document ours = parse(lines[i]);
        const rapidjson::Document theirs = parse(tool[i + 1]);
        for (const char* key : {"actor", "object", "ok", "mood", "feelings", "reaction", "attitudes",
                                "standards", "color", "tint"}) {
            ASSERT_TRUE(ours.HasMember(key) && theirs.HasMember(key)) << key;
            EXPECT_EQ(serialised(ours[key]), serialised(theirs[key])) << key;
        }
    }
}

TEST_F(DiagnosticModesProgram, TwoRunsWithTheSameSeedLogTheSameEvaluations)
{
    const TempDir dir;
    std::vector<std::vector<std::string>> runs;
    for (const char* seed : {"1234", "1234", "1235"}) {
        SCOPED_TRACE(seed);
        runs.push_back(
            loggedRun(dir.path() + "/run-" + std::to_string(runs.size()) + ".jsonl", seed, loggedEvents));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_GE(runs.back().size(), loggedEvents);
        runs.back().resize(loggedEvents);
        std::transform(runs.back().begin(), runs.back().end(), runs.back().begin(), withoutTimes);
    }
    for (std::size_t i = 0; i < loggedEvents; ++i)
        ASSERT_EQ(runs[0][i], runs[1][i]) << "evaluation " << i << " of two runs seeded with 1234";
    EXPECT_NE(runs[0], runs[2]) << "another seed starts the agents otherwise";
}

TEST_F(DiagnosticModesProgram, ALogThatFillsTheDiskIsToldOnceAndTheWorldGoesOn)
{
    const TempDir dir;
    const std::string log = dir.path() + "/mood.jsonl";
    // A few lines fit; the program's other output stays far below the limit.
    constexpr unsigned long limit = 16 * 1024;
    start({{"VENNORA_EVENT_LOG", log}, {"VENNORA_SEED", "7"}}, limit);
    ASSERT_FALSE(HasFatalFailure());
    startSimulation(agents);
    ASSERT_FALSE(HasFatalFailure());
    const std::string told = "cannot be written (File too large) after ";
    ASSERT_TRUE(await([&] { return program->standardError().find(told) != std::string::npos; }))
        << program->standardError();

    // The notice on screen under the title, the simulation going on beneath it.
    std::optional<X11Windows::Picture> shown;
    EXPECT_TRUE(await([&] {
        shown = x11.picture(window);
        return shown && redUnderTitle(shown->width, [&](int x, int y) { return shown->at(x, y); }) > 200;
    }));
    const std::size_t written = completeLines(log).size();
    close();
    ASSERT_FALSE(HasFatalFailure());

    const std::string err = program->standardError();
    EXPECT_EQ(occurrences(err, "vennora: the event log \"" + log + "\" " + told + std::to_string(written) +
                                   " lines; it ends there and the program goes on\n"),
              1u)
        << err;
    EXPECT_EQ(occurrences(err, "\n"), 1u) << "one line only: " << err;
    EXPECT_GT(written, 2u);
    EXPECT_EQ(readFile(log).back(), '\n') << "no line cut short";
    for (const std::string& line : completeLines(log))
        EXPECT_TRUE(parse(line).IsObject()) << line;
}

TEST_F(DiagnosticModesProgram, ALogPipeWhoseReaderGoesIsToldOnceAndTheWorldGoesOn)
{
    const TempDir dir;
    const std::string pipe = dir.path() + "/mood.pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The reader is there before the program, and leaves after its first line.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string read;
    start({{"VENNORA_EVENT_LOG", pipe}, {"VENNORA_SEED", "7"}});
    if (!HasFatalFailure())
        startSimulation(agents);
    if (!HasFatalFailure()) {
        EXPECT_TRUE(await([&] {
            char buffer[4096];
            for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
                read.append(buffer, static_cast<std::size_t>(n));
            return read.find('\n') != std::string::npos;
        }));
    }
    ::close(reader);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(parse(read.substr(0, read.find('\n'))).IsObject()) << read;

    const std::string told = "vennora: the event log \"" + pipe + "\" cannot be written (Broken pipe) after ";
    ASSERT_TRUE(await([&] { return program->standardError().find(told) != std::string::npos; }))
        << "stderr: " << program->standardError();
    close();
    const std::string err = program->standardError();
    EXPECT_EQ(occurrences(err, told), 1u) << err;
    EXPECT_EQ(occurrences(err, "\n"), 1u) << "one line only: " << err;
}

TEST_F(DiagnosticModesProgram, TheCaptureWritesEveryFrameOfTheMenuUntilTheFrameLimit)
{
    const TempDir dir;
    const std::string shots = dir.path() + "/shots/menu"; // made with its parent
    constexpr int frames = 45;
    // Bad values on the way: a seed that is no number, a capture interval of 0, a directory
    // as the event log. Each is told once, and the menu runs its frames all the same.
    start({{"VENNORA_CAPTURE", shots},
           {"VENNORA_CAPTURE_EVERY", "0"},
           {"VENNORA_END_AFTER_FRAMES", std::to_string(frames)},
           {"VENNORA_SEED", "twelve"},
           {"VENNORA_EVENT_LOG", dir.path()}});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(program->waitForExit(exitSeconds), 1) << program->standardError();

    const std::string err = program->standardError();
    const std::vector<std::string> told = {"vennora: VENNORA_SEED must be a whole number from 0 to "
                                           "4294967295, not \"twelve\"; the time seeds the "
                                           "start instead\n",
                                           "vennora: VENNORA_CAPTURE_EVERY must be a whole number of frames "
                                           "from 1 to 4294967295, not \"0\"; every "
                                           "frame is captured\n",
                                           "vennora: the event log \"" + dir.path() +
                                               "\" cannot be opened (Is a directory); the program goes on "
                                               "without it\n"};
    for (const std::string& line : told)
        EXPECT_EQ(occurrences(err, line), 1u) << line << "in:\n" << err;
    EXPECT_EQ(occurrences(err, "\n"), 3u) << err;

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(shots))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), static_cast<std::size_t>(frames));
    EXPECT_EQ(names.front(), "frame-000001.png");
    EXPECT_EQ(names.back(), "frame-0000" + std::to_string(frames) + ".png");

    // The last frame as the window showed it: the title's white, the notices in red.
    const std::optional<Png> last = readPng(shots + "/" + names.back());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->width, 900);
    EXPECT_EQ(last->height, 640);
    auto at = [&](int x, int y) { return &last->rgb[(static_cast<std::size_t>(y) * last->width + x) * 3]; };
    EXPECT_GT(redUnderTitle(last->width, at), 200) << "the notices on screen";
    int white = 0;
    for (int y = 8; y < 52; ++y)
        for (int x = 380; x < 520; ++x)
            white += std::min({at(x, y)[0], at(x, y)[1], at(x, y)[2]}) > 200;
    EXPECT_GT(white, 100) << "the title";
}

TEST_F(DiagnosticModesProgram, UnusableCaptureTargetsAreToldOnceAndTheProgramRunsOn)
{
    const TempDir dir;
    const std::string file = dir.path() + "/plain-file";
    std::ofstream(file) << "x";
    struct Case {
        std::string capture;
        std::optional<unsigned long> fileSizeLimit;
        std::string told;
        std::size_t pictures; // complete files left in the capture directory
    };
    const std::string shots = dir.path() + "/shots";
    // A picture of the menu takes about 90 KB, over the limit of any one file.
    for (const Case& c : {Case{file + "/shots", std::nullopt,
                               "vennora: the capture directory \"" + file +
                                   "/shots\" cannot be made (Not a directory); nothing is captured\n",
                               0},
                          Case{shots, 40 * 1024,
                               "vennora: the frame capture into \"" + shots +
                                   "\" stops: frame-000001.png cannot be written (File too large)\n",
                               0}}) {
        SCOPED_TRACE(c.capture);
        start({{"VENNORA_CAPTURE", c.capture}, {"VENNORA_END_AFTER_FRAMES", "30"}}, c.fileSizeLimit);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(program->waitForExit(exitSeconds), 1) << "the frame limit's normal close";
        EXPECT_EQ(program->standardError(), c.told);
        std::size_t pictures = 0;
        if (fs::is_directory(c.capture))
            for (const auto& entry : fs::directory_iterator(c.capture))
                pictures += readPng(entry.path().string()).has_value();
        EXPECT_EQ(pictures, c.pictures);
        if (fs::is_directory(c.capture)) {
            EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(c.capture), {})),
                      c.pictures)
                << "no half picture";
        }
    }
}

TEST_F(DiagnosticModesProgram, ABadFrameLimitIsToldOnScreenAndTheProgramRunsUntilClosed)
{
    start({{"VENNORA_END_AFTER_FRAMES", "-5"}});
    ASSERT_FALSE(HasFatalFailure());
    std::optional<X11Windows::Picture> shown;
    EXPECT_TRUE(await([&] {
        shown = x11.picture(window);
        return shown && redUnderTitle(shown->width, [&](int x, int y) { return shown->at(x, y); }) > 200;
    }));
    close();
    EXPECT_EQ(program->standardError(),
              "vennora: VENNORA_END_AFTER_FRAMES must be a whole number of frames from 1 "
              "to 4294967295, not \"-5\"; the program runs until it is closed\n");
}

} // namespace
