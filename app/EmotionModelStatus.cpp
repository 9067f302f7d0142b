/*
 * Loads the emotion model, decides whether it can drive evaluations and remembers the reason when
 * it cannot. load turns a thrown error or a finding of problemOf into one text, reports it if it
 * differs from the remembered one, and then stores it for problem() to answer. problemOf walks
 * from the Datapool to the result's parts and stops at the first defect, so one problem is told at
 * a time.
 */
#include "app/EmotionModelStatus.h"

#include <cstdio>
#include <exception>

#include "app/emotion/Datapool.h"
#include "app/emotion/EmotionError.h"
#include "engine/runtime/Log.h"

namespace {

constexpr std::size_t moodColourFeelings = 3; // red, green and blue of the world's colour

// A function-local static is built on first use, so it does not depend on the order in which other
// static objects are made.
std::string& currentProblem()
{
    static std::string problem;
    return problem;
}

// Gives, for example, vnr.svc: section ":objects": followed by the message.
std::string inSection(const std::string& file, const char* section, const std::string& message)
{
    return file + ": section \"" + section + "\": " + message;
}

void report(const std::string& problem)
{
    std::fprintf(stderr, "vennora: %s The world runs without evaluations.\n", problem.c_str());
    std::fflush(stderr);
    vn::engineLog("EmotionModelStatus: %s The world runs without evaluations.", problem.c_str());
}

} // namespace

EmotionModel EmotionModelStatus::load(const std::string& conditionFile, const std::string& patternFile)
{
    EmotionModel model;
    std::string problem;
    try {
        model = loadEmotionModelFiles(conditionFile, patternFile);
        // Inside the try as well, so an exception thrown while checking also ends with an empty
        // model and a description.
        problem = problemOf(model, conditionFile, patternFile);
    } catch (const std::exception& error) {
        // EmotionExit is no std::exception: the fatal value checks still end the program.
        model = EmotionModel{};
        problem = describeEmotionFailure(error);
    }
    // The title menu loads the files before the simulation loads them again: the same
    // problem the second time is nothing new to tell.
    if (!problem.empty() && problem != currentProblem())
        report(problem);
    // Stored even when empty, so a good load clears the old problem; if the same problem comes
    // back after that, it is reported again.
    currentProblem() = problem;
    return model;
}

// The reference is to the shared text itself: the next load or reset changes what it reads.
const std::string& EmotionModelStatus::problem()
{
    return currentProblem();
}

void EmotionModelStatus::reset()
{
    currentProblem().clear();
}

std::string EmotionModelStatus::problemOf(const EmotionModel& model, const std::string& conditionFile,
                                          const std::string& patternFile)
{
    // The order of the checks matters: each pointer is tested before anything is read through it,
    // and the condition's own gaps come before those of the pattern.
    const Datapool* pool = Datapool::instance();
    if (!pool)
        return conditionFile + ": no emotion model was loaded.";
    if (pool->akteurs.empty())
        return inSection(conditionFile, ":akteurs",
                         "The condition has no actors, so the world has no agents.");
    if (pool->objects.empty())
        return inSection(conditionFile, ":objects",
                         "The condition has no objects, so the world has no agents.");

    const AppraisalResult* result = model.result;
    if (!result) {
        // The patterns are searched only to word the message: a pattern found with another
        // condition's number gets the first text, everything else the second.
        const auto pattern = pool->patterns.find(model.patternId);
        if (pattern != pool->patterns.end() && pattern->second.related_condition != pool->condition_id)
            return inSection(patternFile, ":related_condition",
                             "The pattern belongs to condition " +
                                 std::to_string(pattern->second.related_condition) + ", not to condition " +
                                 std::to_string(pool->condition_id) + " of " + conditionFile + ".");
        return inSection(patternFile, ":reactions",
                         "The pattern names a reaction that the condition does not have.");
    }
    if (!result->mood)
        return inSection(patternFile, ":mood", "The mood names a feeling that the condition does not have.");
    // More than three feelings pass; two give "The mood has 2 feelings".
    if (result->mood->size() < moodColourFeelings)
        return inSection(patternFile, ":mood",
                         "The mood has " + std::to_string(result->mood->size()) +
                             " feelings; the world's colour needs three.");
    if (!result->attitudes)
        return inSection(
            patternFile, ":attitudes",
            "An attitude is not in the condition, or its intensities do not match its feelings.");
    if (!result->standards)
        return inSection(patternFile, ":standards",
                         "A standard is not in the condition, or its intensities do not match its feelings.");
    if (!result->needs)
        return inSection(patternFile, ":needs", "The pattern names a need that the condition does not have.");
    // An empty list of needs is told apart from a missing one above: nothing failed to match, but
    // there is nothing to evaluate either.
    if (result->needs->empty())
        return inSection(patternFile, ":needs", "The pattern names no need, so no event can be evaluated.");
    return {};
}
