// Shared helpers of the emotion model's tests: the worked-example texts, files written to a
// per-process temporary directory, loading from texts in memory, and a fixture that starts
// and ends every test with no pool and no data center.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/emotion/AppraisalResult.h"
#include "app/emotion/EmotionLoader.h"

namespace emotiontest {

// The worked examples (tests/app/emotion/data/example.svc and example.svp).
const std::string& exampleCondition();
const std::string& examplePattern();

// The text with the first occurrence of `from` replaced by `to`; fails the test when absent.
std::string replaced(std::string text, const std::string& from, const std::string& to);

// Writes the contents to a file in the test's temporary directory and answers its path.
std::string writeTempFile(const std::string& name, const std::string& contents);

// Loads the two texts through the loading sequence, reading them from memory.
EmotionModel loadTexts(const std::string& condition, const std::string& pattern);

// Starts and ends with a fresh model.
class FreshModel : public ::testing::Test {
protected:
    void SetUp() override { resetEmotionModel(); }
    void TearDown() override { resetEmotionModel(); }
};

} // namespace emotiontest
