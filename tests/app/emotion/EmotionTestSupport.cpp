/*
 * Gives the tests their input. The example texts are read once from the source tree and kept,
 * variants are made by replacing a piece of text, and the result is either written to a temporary
 * file or loaded straight from memory. Both ways end in the same loading sequence, so a test picks
 * files only when opening them matters.
 */
#include "tests/app/emotion/EmotionTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace emotiontest {

namespace {

std::string readSourceFile(const std::string& relative)
{
    std::ifstream in(std::string(VN_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string& tempDirectory()
{
    // The initializer runs once per process, so later calls share one directory. mkdtemp replaces
    // the X characters inside the string's own buffer, so the string holds the real path
    // afterwards.
    static const std::string directory = [] {
        std::string pattern = ::testing::TempDir() + "emotion-tests-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot create a temporary directory";
        return pattern;
    }();
    return directory;
}

} // namespace

const std::string& exampleCondition()
{
    static const std::string text = readSourceFile("tests/app/emotion/data/example.svc");
    return text;
}

const std::string& examplePattern()
{
    static const std::string text = readSourceFile("tests/app/emotion/data/example.svp");
    return text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    std::size_t at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "text to replace not found: " << from;
        return text;
    }
    return text.replace(at, from.size(), to);
}

std::string writeTempFile(const std::string& name, const std::string& contents)
{
    std::string path = tempDirectory() + "/" + name;
    // Writing the same name again replaces the old contents. The stream is closed when the
    // function returns, so the caller can read the file at once.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    return path;
}

EmotionModel loadTexts(const std::string& condition, const std::string& pattern)
{
    // The names stand in for paths and turn up in error messages. The lambda refers to this local
    // map, which lives until the load returns.
    const std::map<std::string, std::string> files = {{"test.svc", condition}, {"test.svp", pattern}};
    return loadEmotionModelFiles("test.svc", "test.svp", [&files](const std::string& name) {
        return readEmotionText(files.at(name), name);
    });
}

} // namespace emotiontest
