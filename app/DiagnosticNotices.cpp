/*
 * Collects problem texts from any thread in one locked list and shows them as a label in the
 * running scene. report adds to the list and never touches the scene; a listener run after each
 * director update compares the list's length with the number of notices last drawn and rebuilds
 * the label when they differ. A scene change needs no extra handling, because the new scene simply
 * has no child with the label's tag.
 */
#include "app/DiagnosticNotices.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "app/ProblemLine.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Scene.h"

namespace {
std::mutex noticesMutex;
std::vector<std::string> notices; // guarded by noticesMutex
std::size_t shownCount = 0;       // main thread: how many notices the line on screen holds

// Text and shownCount are taken under one lock, so they agree; a notice reported just afterwards
// raises the count and causes a rebuild on the next check.
std::string joinedNotices()
{
    const std::lock_guard<std::mutex> lock(noticesMutex);
    std::string text;
    for (const std::string& notice : notices)
        text += (text.empty() ? "" : "\n") + notice;
    shownCount = notices.size();
    return text;
}

std::size_t noticeCount()
{
    const std::lock_guard<std::mutex> lock(noticesMutex);
    return notices.size();
}

void keepLineInRunningScene()
{
    vn::Director* director = vn::Director::instance();
    vn::Scene* scene = director->runningScene();
    if (!scene)
        return;
    vn::Node* shown = scene->childByTag(DiagnosticNotices::labelTag);
    if (shown && shownCount == noticeCount())
        return;
    if (shown == nullptr && noticeCount() == 0)
        return;
    if (shown)
        scene->removeChild(shown, true);
    // The old label is already gone here. If no new one can be made, the next check finds no label
    // and tries again.
    vn::LabelTTF* line = ProblemLine::createCentred(joinedNotices());
    if (!line)
        return;
    const vn::Size visible = director->visibleSize();
    const vn::Point origin = director->visibleOrigin();
    // Anchored at its top edge, the label grows downwards as notices add lines.
    line->setAnchor(vn::Point(0.5f, 1.0f));
    line->setPosition(
        vn::Point(origin.x + visible.width / 2, origin.y + visible.height - DiagnosticNotices::topMargin));
    scene->addChild(line, DiagnosticNotices::labelZ, DiagnosticNotices::labelTag);
}
} // namespace

void DiagnosticNotices::report(const std::string& text)
{
    {
        // The inner block frees the lock before the output below, so a slow stderr does not hold
        // up the per-frame check.
        const std::lock_guard<std::mutex> lock(noticesMutex);
        if (std::find(notices.begin(), notices.end(), text) != notices.end())
            return;
        notices.push_back(text);
    }
    std::fprintf(stderr, "vennora: %s\n", text.c_str());
    std::fflush(stderr);
    vn::engineLog("DiagnosticNotices: %s", text.c_str());
}

void DiagnosticNotices::showOnScreen(vn::Director* director)
{
    if (!director || !director->eventDispatcher())
        return;
    director->eventDispatcher()->addCustomListener(vn::Director::afterUpdateEventName,
                                                   [](vn::EventCustom*) { keepLineInRunningScene(); });
}

std::vector<std::string> DiagnosticNotices::reported()
{
    const std::lock_guard<std::mutex> lock(noticesMutex);
    return notices;
}
