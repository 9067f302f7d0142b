// HelloWorld: the layer of the simulation scene. It shows the mood image (whose colour walks
// towards the emotion model's mood), the icon, the title and a close button, and runs the
// agents in a Chipmunk space: an agent that reaches the event area in the middle is
// evaluated by the emotion model on the next frame and leaves the world. Made by create()
// (autoreleased) and owned by its scene; it owns its agents, the space and everything in it.
// Main thread only.
//
//     agentCount = 60;
//     vn::Scene* scene = vn::Scene::create();
//     scene->addChild(HelloWorld::create());   // null when an image or the layer failed
//     vn::Director::instance()->replaceScene(scene);
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/Agent.h"
#include "engine/scene/Layer.h"

class AppraisalResult;
class Datacenter;
struct cpShape;
struct cpSpace;

namespace vn {
class LabelTTF;
class SpriteBatchNode;
class Sprite;
class Texture2D;
} // namespace vn

class HelloWorld : public vn::Layer {
public:
    static constexpr int32_t menuZ = 2;
    static constexpr int32_t titleZ = 1;
    static constexpr int32_t iconZ = 100;
    static constexpr int32_t iconTag = 123;
    static constexpr int32_t batchNodeZ = 1;
    static constexpr int32_t batchNodeTag = 1337;
    static constexpr int32_t moodImageZ = 0;
    static constexpr int32_t moodImageTag = 7331;
    static constexpr float moodImageScale = 10.0f;
    static constexpr int32_t batchNodeCapacity = 100; // sprites; the batch node grows past it
    static constexpr float titleFontSize = 24.0f;
    // The emotion files, opened by plain name in the working directory.
    static constexpr char conditionFile[] = "vnr.svc";
    static constexpr char patternFile[] = "vnr_pattern.svp";
    static constexpr int32_t problemLabelZ = 101; // over everything
    static constexpr int32_t problemLabelTag = 911;

    // Null when the layer or one of its images could not be made (logged). An EmotionExit
    // from the condition file's value checks passes through: it ends the program.
    static HelloWorld* create();

    ~HelloWorld() override;

    // Builds the nodes, schedules update, loads the emotion model (a model that fails to
    // load, or cannot be evaluated, is reported and shown in red in the lower right, and the
    // scene runs without evaluations), builds the physics world and creates agentCount
    // agents.
    bool init() override;
    // Handles a pending event, walks the mood colour one unit per channel towards
    // targetColor, steps the space twice by half the frame interval, syncs the agents.
    // dt is not used: the physics step is fixed.
    void update(float dt) override;
    // Builds the space, the walls, the event area and its collision handler; always true.
    virtual bool initPhysics();

    // The agent whose shape reached the event area is evaluated (when there is a result
    // with a mood; with an event log open, the evaluation is logged) and removed; the
    // recorded shape leaves the space either way.
    void handleEvent();
    // EmotionModelStatus::load of "vnr.svc" and "vnr_pattern.svp" (in the working
    // directory) into datacenter, patternId and result. A std::exception is reported and
    // leaves result null; EmotionExit passes through.
    void loadEmotionModel();

    // One step of a mood channel towards its target: 1 unit along the shorter way round the
    // 256 values (the byte wraps), nothing once it is there.
    static uint8_t stepMoodChannel(uint8_t current, uint8_t target);

    // Evaluations run since init (for diagnostics and tests).
    uint32_t evaluationCount() const { return evaluationCount_; }
    // Updates run since init; the one running counts itself.
    uint32_t worldFrames() const { return worldFrames_; }
    vn::SpriteBatchNode* eventBatchNode() const;
    vn::Sprite* moodImage() const;
    // The red line that says why the world runs without evaluations, or null.
    vn::LabelTTF* problemLabel() const;

    vn::Texture2D* eventTexture = nullptr; // the batch node's texture (the batch node holds it)
    cpSpace* space = nullptr;
    std::array<cpShape*, 4> walls{}; // bottom, top, left, right
    cpShape* eventArea = nullptr;
    vn::ColorRGB targetColor{0, 0, 0}; // the mood image's colour after init
    int32_t patternId = 0;
    AppraisalResult* result = nullptr; // null: no model, or the appraisal refused the pattern
    std::vector<Agent> agents;         // in creation order
    Datacenter* datacenter = nullptr;

protected:
    HelloWorld() = default;
    template <class U, class Init> friend U* vn::createAutoreleased(Init);

private:
    void createAgents();
    void showEmotionProblem(float closeButtonHeight);
    void walkMoodColor();
    void menuCloseCallback();
    // One line of the event log (when there is one) for the evaluation of the agent just
    // removed: its indices, what the evaluation answered (or the error it raised), the
    // result's state and the agents left.
    void logEvaluation(const AgentInfo& info, bool answered, const std::string& error);

    uint32_t evaluationCount_ = 0;
    uint32_t worldFrames_ = 0;
};
