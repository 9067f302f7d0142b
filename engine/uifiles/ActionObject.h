// uieditor::ActionObject: one named timeline of a UI file: the widgets it animates (one
// uieditor::ActionNode each), its frame length and whether it repeats. Read by
// uieditor::ActionManagerEx, which retains it for the process's life. Nothing in the program
// plays timelines; play() and stop() are there for an application that wants to.
// Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/runtime/Object.h"

namespace vn {
class Node;
} // namespace vn

namespace uieditor {

class ActionNode;

class ActionObject : public vn::Object {
public:
    static ActionObject* create();

    ActionObject();
    ~ActionObject() override;

    // Name, loop, frame length ("unittime", 0 when absent) and one node per element of
    // "actionnodelist", each bound under root and prebuilt. At most nodeBudget nodes and
    // frameBudget frames are read; both are lowered by what was read.
    void readTimeline(const rapidjson::Value& object, vn::Node* root, std::size_t& nodeBudget,
                      std::size_t& frameBudget);
    // Binds every node anew under root and prebuilds its action again.
    void rebind(vn::Node* root);

    // Plays every node; a looping timeline starts again each time all its nodes are done
    // (checked once per frame by the director's scheduler).
    void play();
    // Stops every node's action and the loop.
    void stop();
    // Ends the loop's per-frame check only; the widgets are not touched.
    void cancelLoop();
    // Every node is done (true for a timeline that was never played).
    bool isDone() const;
    // Every node shows its state at `time` seconds; true when one of them could.
    bool seekToTime(float time);

    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    bool isLoop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    float unitTime() const { return unitTime_; }
    void setUnitTime(float seconds) { unitTime_ = seconds; }
    const std::vector<vn::RefPtr<ActionNode>>& nodes() const { return nodes_; }
    void addNode(ActionNode* node);

    // The loop's check, while playing a looping timeline.
    void update(float dt) override;

private:
    std::string name_;
    bool loop_ = false;
    float unitTime_ = 0.1f; // seconds per frame number
    std::vector<vn::RefPtr<ActionNode>> nodes_;
};

} // namespace uieditor
