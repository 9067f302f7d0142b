// The simulation scene with real frames in the hidden test window: its nodes, the agents'
// layout and batching, events evaluated and agents removed, the mood colour's walk, and
// what happens when the emotion model is missing or unusable. Runs from resources/, where
// the application's images and emotion files are.
#include "app/HelloWorld.h"

#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/AgentLayout.h"
#include "app/PhysicsWorld.h"
#include "app/emotion/AppraisalResult.h"
#include "app/emotion/Datapool.h"
#include "app/emotion/EmotionColors.h"
#include "app/emotion/EmotionError.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/runtime/FileUtils.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemImage.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "tests/support/GLTestContext.h"

namespace {

const std::string resourcesDir = VN_SOURCE_DIR "/resources";

// Before main: the file utilities take the working directory as their root on first use.
const bool inResources = [] { return ::chdir(resourcesDir.c_str()) == 0; }();

// The working directory for the emotion files, for one scope.
class ScopedDirectory {
public:
    explicit ScopedDirectory(const std::string& dir) { std::filesystem::current_path(dir); }
    ~ScopedDirectory() { std::filesystem::current_path(resourcesDir); }
};

class SimulationScene : public vntest::GLTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(inResources) << "cannot enter " << resourcesDir;
        // The file utilities take their root on first use: here, before a test moves away.
        ASSERT_NE(vn::FileUtils::instance(), nullptr);
        vntest::GLTest::SetUp();
        eventPending = false;
        eventShape = nullptr;
    }

    // A new scene with the layer, replacing whatever runs; the layer's first update runs in
    // the second frame from now (the switch happens after the first frame's updates).
    HelloWorld* start(uint32_t count)
    {
        agentCount = count;
        HelloWorld* layer = HelloWorld::create();
        if (!layer)
            return nullptr;
        vn::Scene* scene = vn::Scene::create();
        scene->addChild(layer);
        if (director()->runningScene() || director()->nextScene())
            director()->replaceScene(scene);
        else
            director()->startWithScene(scene);
        return layer;
    }

    // Starts the layer and runs the frame that makes it the running scene.
    HelloWorld* startRunning(uint32_t count)
    {
        HelloWorld* layer = start(count);
        if (layer)
            renderFrames(1);
        return layer;
    }

    // Every agent still, far from the event area, so a test moves only the ones it means.
    static void parkAgents(HelloWorld* layer)
    {
        for (std::size_t i = 0; i < layer->agents.size(); ++i) {
            cpBody* body = layer->agents[i].body.body;
            cpBodySetVelocity(body, cpvzero);
            cpBodySetPosition(body, cpv(60 + 40.0 * (i % 4), 60 + 40.0 * static_cast<double>(i / 4)));
        }
    }

    // Frames until the collision handler records an event; -1 when none within the limit.
    int framesUntilEvent(int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            renderFrames(1);
            if (eventPending)
                return i;
        }
        return -1;
    }
};

int countShapes(cpSpace* space)
{
    int n = 0;
    cpSpaceEachShape(
        space, [](cpShape*, void* count) { ++*static_cast<int*>(count); }, &n);
    return n;
}

int countDynamicBodies(cpSpace* space)
{
    int n = 0;
    cpSpaceEachBody(
        space,
        [](cpBody* body, void* count) {
            if (cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC)
                ++*static_cast<int*>(count);
        },
        &n);
    return n;
}

template <class T> std::vector<T*> childrenOfType(vn::Node* node)
{
    std::vector<T*> found;
    for (vn::Node* child : node->children())
        if (auto* typed = dynamic_cast<T*>(child))
            found.push_back(typed);
    return found;
}

TEST_F(SimulationScene, NodesWithTheirTagsOrdersAndPlaces)
{
    HelloWorld* layer = startRunning(0);
    ASSERT_NE(layer, nullptr);
    const vn::Size visible = director()->visibleSize();
    const vn::Point o = director()->visibleOrigin();
    const float w = visible.width, h = visible.height;

    const std::vector<vn::Menu*> menus = childrenOfType<vn::Menu>(layer);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0]->localZ(), HelloWorld::menuZ);
    EXPECT_EQ(menus[0]->tag(), vn::Node::noTag);
    EXPECT_EQ(menus[0]->position(), vn::Point(0, 0));
    ASSERT_EQ(menus[0]->childCount(), 1u);
    auto* close = dynamic_cast<vn::MenuItemImage*>(menus[0]->children()[0]);
    ASSERT_NE(close, nullptr);
    const vn::Size item = close->contentSize();
    EXPECT_EQ(item, vn::Size(40, 40));
    EXPECT_EQ(close->position(), vn::Point(o.x + w - item.width / 2, o.y + item.height / 2));

    const std::vector<vn::LabelTTF*> labels = childrenOfType<vn::LabelTTF>(layer);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->string(), "Vennora");
    EXPECT_EQ(labels[0]->fontName(), "Arial");
    EXPECT_EQ(labels[0]->fontSize(), 24.0f);
    EXPECT_EQ(labels[0]->localZ(), HelloWorld::titleZ);
    EXPECT_GT(labels[0]->contentSize().height, 0.0f);
    EXPECT_EQ(labels[0]->position(), vn::Point(o.x + w / 2, o.y + h - labels[0]->contentSize().height));

    auto* icon = dynamic_cast<vn::Sprite*>(layer->childByTag(123));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->localZ(), 100);
    EXPECT_EQ(icon->position(), vn::Point(o.x + w / 2, o.y + h / 2));

    vn::SpriteBatchNode* batch = layer->eventBatchNode();
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->tag(), 1337);
    EXPECT_EQ(batch->localZ(), 1);
    EXPECT_EQ(batch->position(), vn::Point(0, 0));
    EXPECT_EQ(batch->texture(), layer->eventTexture);
    EXPECT_EQ(layer->eventTexture->pixelsWide(), 48);
    vn::Sprite* mood = layer->moodImage();
    ASSERT_NE(mood, nullptr);
    EXPECT_EQ(mood->tag(), 7331);
    EXPECT_EQ(mood->localZ(), 0);
    EXPECT_EQ(mood->scale(), 10.0f);
    EXPECT_EQ(mood->position(), vn::Point(o.x + w / 2, o.y + h / 2));
    EXPECT_EQ(mood->texture(), layer->eventTexture);
    EXPECT_EQ(layer->targetColor, vn::ColorRGB::white);
    EXPECT_EQ(layer->childCount(), 4u);

    // On screen: the white mood image around the icon, the red close button at the lower right.
    const vntest::FrameImage frame = renderFrames(1);
    ASSERT_FALSE(frame.empty());
    const vn::ColorRGBA moodPixel = frame.pixel(450 + 160, 320);
    EXPECT_GT(moodPixel.r, 200);
    EXPECT_EQ(moodPixel.r, moodPixel.g);
    EXPECT_EQ(moodPixel.g, moodPixel.b);
    const vn::ColorRGBA iconPixel = frame.pixel(450, 320 - 20);
    EXPECT_LT(iconPixel.r, iconPixel.b); // the badge is blue
    const vn::ColorRGBA closePixel = frame.pixel(900 - 20 + 12, 20 - 12);
    EXPECT_GT(closePixel.r, 150);
    EXPECT_LT(closePixel.g, 110);
}

TEST_F(SimulationScene, LayoutIsTheSameOnEveryStartAndVelocitiesComeFromRand)
{
    std::srand(1);
    HelloWorld* first = start(60);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->result, nullptr);
    ASSERT_EQ(first->agents.size(), 60u);
    struct Seen {
        uint32_t objectIndex, actorIndex;
        cpVect position, velocity;
    };
    std::vector<Seen> seen;
    const Datapool& pool = *Datapool::instance();
    for (const Agent& agent : first->agents) {
        const AgentInfo& info = agent.info;
        seen.push_back({info.objectIndex, info.actorIndex, cpBodyGetPosition(agent.body.body),
                        cpBodyGetVelocity(agent.body.body)});
        EXPECT_EQ(info.object, &pool.objects.at(info.objectIndex));
        EXPECT_EQ(info.actor, &pool.akteurs.at(info.actorIndex));
        const float size = agentSizes[info.objectIndex];
        EXPECT_EQ(agent.body.radius, 48 * size * 0.5f);
        EXPECT_EQ(agent.body.sprite->scale(), size);
        EXPECT_EQ(cpCircleShapeGetRadius(agent.body.shape), agent.body.radius);
        const EmotionColor tint = agentTint(*first->result, info.actor, info.object);
        EXPECT_EQ(agent.body.color, (vn::ColorRGB{tint.r, tint.g, tint.b}));
        EXPECT_EQ(agent.body.sprite->color(), agent.body.color);
        EXPECT_EQ(agent.body.sprite->batchNode(), first->eventBatchNode());
    }
    // The first agent as the layout draws it from seed 5489.
    const AgentPlacement expected =
        AgentLayout(7, 5,
                    AgentLayout::spawnBounds(48, director()->visibleOrigin(), director()->visibleSize()))
            .next();
    EXPECT_EQ(seen[0].objectIndex, expected.objectIndex);
    EXPECT_EQ(seen[0].actorIndex, expected.actorIndex);
    EXPECT_TRUE(cpveql(seen[0].position, cpv(expected.x, expected.y)));
    // The sprite stands on its body from the start.
    EXPECT_EQ(first->agents[0].body.sprite->position(),
              vn::Point(static_cast<float>(expected.x), static_cast<float>(expected.y)));

    std::srand(2);
    HelloWorld* second = start(60);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->agents.size(), 60u);
    int sameVelocities = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        const Agent& agent = second->agents[i];
        EXPECT_EQ(agent.info.objectIndex, seen[i].objectIndex);
        EXPECT_EQ(agent.info.actorIndex, seen[i].actorIndex);
        EXPECT_TRUE(cpveql(cpBodyGetPosition(agent.body.body), seen[i].position));
        for (const cpVect v : {seen[i].velocity, cpBodyGetVelocity(agent.body.body)}) {
            EXPECT_GE(v.x, -500);
            EXPECT_LE(v.x, 499);
            EXPECT_GE(v.y, -500);
            EXPECT_LE(v.y, 499);
            EXPECT_EQ(v.x, static_cast<int>(v.x));
        }
        sameVelocities += cpveql(cpBodyGetVelocity(agent.body.body), seen[i].velocity);
    }
    EXPECT_LT(sameVelocities, 5);
}

TEST_F(SimulationScene, AgentsFollowTheirBodiesAndAreDrawnInOneCall)
{
    HelloWorld* layer = startRunning(60);
    ASSERT_NE(layer, nullptr);
    renderFrames(3);
    for (const Agent& agent : layer->agents) {
        const cpVect p = cpBodyGetPosition(agent.body.body);
        EXPECT_EQ(agent.body.sprite->position(), vn::Point(static_cast<float>(p.x), static_cast<float>(p.y)));
    }
    vn::SpriteBatchNode* batch = layer->eventBatchNode();
    EXPECT_EQ(batch->descendants().size(), layer->agents.size() + 1);

    // A new world whose agents stand still before they ever move, in a grid left of the
    // mood image, each centred on a pixel's centre (the largest agent is 24 points across,
    // the grid 40), so that no contact ever pushes one.
    layer = start(60);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->agents.size(), 60u);
    auto gridPoint = [](std::size_t i) {
        return cpv(30.5 + 40.0 * static_cast<double>(i % 5), 30.5 + 40.0 * static_cast<double>(i / 5));
    };
    for (std::size_t i = 0; i < layer->agents.size(); ++i) {
        cpBodySetVelocity(layer->agents[i].body.body, cpvzero);
        cpBodySetPosition(layer->agents[i].body.body, gridPoint(i));
    }
    renderFrames(3); // the switch, then updates that copy the bodies to the sprites

    auto drawCallsOfOneFrame = [this](vntest::FrameImage* frame) {
        uint32_t calls = 0;
        vn::drawCallCounter = 0; // the director clears it only while it shows statistics
        view().setSwapHooks(
            [&calls, frame, this] {
                calls = vn::drawCallCounter;
                if (frame)
                    *frame = context().readBackBuffer();
            },
            nullptr);
        director()->frameStep();
        view().setSwapHooks(nullptr, nullptr);
        return calls;
    };
    vntest::FrameImage frame;
    const uint32_t withAgents = drawCallsOfOneFrame(&frame);
    ASSERT_GT(withAgents, 0u);
    ASSERT_FALSE(frame.empty());
    // The event image is near-white in the middle: each agent shows its own tint there
    // (the smallest, 2.4 points across, a little darker).
    int tinted = 0;
    for (std::size_t i = 0; i < layer->agents.size(); ++i) {
        SCOPED_TRACE(i);
        const Agent& agent = layer->agents[i];
        const cpVect at = gridPoint(i);
        ASSERT_EQ(agent.body.sprite->position(),
                  vn::Point(static_cast<float>(at.x), static_cast<float>(at.y)));
        const vn::ColorRGB tint = agent.body.color;
        const vn::ColorRGBA got = frame.pixel(static_cast<int>(at.x), static_cast<int>(at.y));
        for (auto [shown, own] : {std::pair<int, int>{got.r, tint.r}, {got.g, tint.g}, {got.b, tint.b}}) {
            EXPECT_LE(shown, own + 2);
            EXPECT_GE(shown, own * 9 / 10 - 2);
        }
        tinted += !(tint == vn::ColorRGB::black);
    }
    EXPECT_GT(tinted, 0) << "every tint is black: the pixels cannot tell agents from the ground";
    EXPECT_EQ(frame.pixel(50, 30), vn::ColorRGBA::black); // between two agents

    startRunning(0);
    const uint32_t withoutAgents = drawCallsOfOneFrame(nullptr);
    EXPECT_EQ(withAgents, withoutAgents);
}

TEST_F(SimulationScene, AgentReachingTheEventAreaPassesIsEvaluatedAndLeaves)
{
    HelloWorld* layer = startRunning(4);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->result, nullptr);
    ASSERT_EQ(layer->agents.size(), 4u);
    parkAgents(layer);
    renderFrames(1);
    ASSERT_FALSE(eventPending);

    Agent& runner = layer->agents[1];
    const float radius = runner.body.radius;
    cpBodySetPosition(runner.body.body, cpv(450 - 57 - radius - 20, 320));
    cpBodySetVelocity(runner.body.body, cpv(300, 0));
    cpShape* runnerShape = runner.body.shape;
    const vn::Sprite* runnerSprite = runner.body.sprite;
    const ActorEntry* actor = runner.info.actor;
    std::vector<vn::Node*> others{layer->moodImage(), layer->agents[0].body.sprite,
                                  layer->agents[2].body.sprite, layer->agents[3].body.sprite};

    ASSERT_GT(framesUntilEvent(30), 0);
    EXPECT_EQ(eventShape, runnerShape);
    EXPECT_EQ(layer->agents.size(), 4u);
    EXPECT_EQ(layer->evaluationCount(), 0u);
    // No collision response: the agent keeps its speed into the area.
    EXPECT_TRUE(cpveql(cpBodyGetVelocity(cpShapeGetBody(runnerShape)), cpv(300, 0)));

    renderFrames(1);
    EXPECT_EQ(layer->evaluationCount(), 1u);
    EXPECT_FALSE(eventPending);
    EXPECT_EQ(eventShape, nullptr);
    ASSERT_EQ(layer->agents.size(), 3u);
    EXPECT_EQ(countShapes(layer->space), 5 + 3);
    for (const Agent& agent : layer->agents)
        EXPECT_NE(agent.body.sprite, runnerSprite);
    EXPECT_EQ(layer->eventBatchNode()->children(), others);
    // The evaluation remembered the actor, and the mood gives the new target.
    const auto remembered =
        std::find_if(layer->result->memories.by_actor.begin(), layer->result->memories.by_actor.end(),
                     [actor](const MemoryEntry& m) { return m.key == actor; });
    EXPECT_NE(remembered, layer->result->memories.by_actor.end());
    const std::optional<EmotionColor> target = moodTargetColor(*layer->result);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(layer->targetColor, (vn::ColorRGB{target->r, target->g, target->b}));
}

TEST_F(SimulationScene, TwoAgentsInOneFrameGiveOneEvaluation)
{
    HelloWorld* layer = startRunning(2);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->result, nullptr);
    parkAgents(layer);
    renderFrames(1);
    Agent& left = layer->agents[0];
    Agent& right = layer->agents[1];
    // One point from the area's edges; two points a frame at 120 points per second.
    cpBodySetPosition(left.body.body, cpv(450 - 57 - left.body.radius - 1, 320));
    cpBodySetPosition(right.body.body, cpv(450 + 57 + right.body.radius + 1, 320));
    cpBodySetVelocity(left.body.body, cpv(120, 0));
    cpBodySetVelocity(right.body.body, cpv(-120, 0));
    cpShape* shapes[2] = {left.body.shape, right.body.shape};

    ASSERT_EQ(framesUntilEvent(1), 1);
    ASSERT_TRUE(eventShape == shapes[0] || eventShape == shapes[1]);
    cpShape* staying = eventShape == shapes[0] ? shapes[1] : shapes[0];

    renderFrames(1);
    EXPECT_EQ(layer->evaluationCount(), 1u);
    ASSERT_EQ(layer->agents.size(), 1u);
    EXPECT_EQ(layer->agents[0].body.shape, staying);
    // The other one crosses the area unrecorded while its pair stays ignored.
    renderFrames(20);
    EXPECT_EQ(layer->evaluationCount(), 1u);
    EXPECT_EQ(layer->agents.size(), 1u);
}

TEST_F(SimulationScene, MoodColourWalksOneUnitPerFrameTheShorterWayRound)
{
    HelloWorld* layer = startRunning(0);
    ASSERT_NE(layer, nullptr);
    vn::Sprite* mood = layer->moodImage();
    // Before any event the image keeps its own colour.
    renderFrames(5);
    EXPECT_EQ(mood->color(), vn::ColorRGB::white);

    layer->targetColor = vn::ColorRGB{200, 100, 50};
    int reached[3] = {0, 0, 0};
    for (int frame = 1; frame <= 200; ++frame) {
        renderFrames(1);
        const vn::ColorRGB c = mood->color();
        if (frame == 1) {
            // 255 to 100 is shorter upwards through 0 (101 steps) than down (155), as is 255 to 50.
            EXPECT_EQ(c, (vn::ColorRGB{254, 0, 0}));
        }
        const uint8_t channels[3] = {c.r, c.g, c.b};
        const uint8_t targets[3] = {200, 100, 50};
        for (int i = 0; i < 3; ++i)
            if (!reached[i] && channels[i] == targets[i])
                reached[i] = frame;
    }
    EXPECT_EQ(reached[0], 55);
    EXPECT_EQ(reached[1], 101);
    EXPECT_EQ(reached[2], 51);
    EXPECT_EQ(mood->color(), (vn::ColorRGB{200, 100, 50})); // and stays

    // Drawn in that colour: the sphere's near-white texels times the tint.
    const vntest::FrameImage frame = renderFrames(1);
    const vn::ColorRGBA pixel = frame.pixel(450 + 160, 320);
    EXPECT_NEAR(pixel.r, 200 * pixel.g / 100.0, 4);
    EXPECT_GT(pixel.r, 170);
    EXPECT_LE(pixel.r, 200);
}

TEST(MoodChannelStep, TowardsTheTargetAlongTheShorterWay)
{
    struct Case {
        const char* name;
        uint8_t from, to, expected;
    };
    const Case cases[] = {
        {"down by one", 255, 200, 254},
        {"up by one", 10, 20, 11},
        {"up through 255 to 0", 255, 50, 0},
        {"down through 0 to 255", 0, 200, 255},
        {"stays when equal", 77, 77, 77},
        {"half way round goes down", 0, 128, 255},
        {"just under half way goes up", 0, 127, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HelloWorld::stepMoodChannel(c.from, c.to), c.expected);
    }
}

TEST_F(SimulationScene, WithoutAgentsOnlyTheWallsAndTheEventArea)
{
    HelloWorld* layer = startRunning(0);
    ASSERT_NE(layer, nullptr);
    renderFrames(2);
    EXPECT_TRUE(layer->agents.empty());
    EXPECT_EQ(countShapes(layer->space), 5);
    EXPECT_EQ(countDynamicBodies(layer->space), 0);
    EXPECT_EQ(layer->eventBatchNode()->childCount(), 1u);
    EXPECT_NE(layer->eventArea, nullptr);
    for (cpShape* wall : layer->walls)
        EXPECT_EQ(cpShapeGetSpace(wall), layer->space);
}

TEST_F(SimulationScene, WithoutAUsableResultOrOnAFailedEvaluationAgentsLeaveAndTheTargetStays)
{
    enum class Spoil { noResult, shortMood, evaluationThrows };
    struct Case {
        const char* name;
        Spoil spoil;
        const char* logged; // a fragment of the expected log line, or null
    };
    const Case cases[] = {
        {"no result", Spoil::noResult, nullptr},
        {"a mood of two entries", Spoil::shortMood, nullptr},
        // With nothing to combine, the need selection falls back on an empty list and throws.
        {"an evaluation that throws", Spoil::evaluationThrows, "HelloWorld: the evaluation of "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HelloWorld* layer = startRunning(2);
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(layer->result, nullptr);
        parkAgents(layer);
        const Agent& agent = layer->agents[0];
        switch (c.spoil) {
        case Spoil::noResult:
            layer->result = nullptr;
            break;
        case Spoil::shortMood:
            layer->result->mood->resize(2);
            break;
        case Spoil::evaluationThrows:
            for (AttitudeEntry& a : *layer->result->attitudes)
                if (a.actor == agent.info.actor)
                    a.feelings.clear();
            for (StandardEntry& st : *layer->result->standards)
                if (st.object == agent.info.object)
                    st.feelings.clear();
            break;
        }
        layer->targetColor = vn::ColorRGB{1, 2, 3};
        const std::optional<EmotionColor> moodBefore =
            layer->result ? moodTargetColor(*layer->result) : std::optional<EmotionColor>();
        cpBodySetPosition(agent.body.body, cpv(450, 320));

        vn::ScopedLogCapture log;
        ASSERT_EQ(framesUntilEvent(2), 1);
        renderFrames(1);
        EXPECT_EQ(layer->evaluationCount(), 0u);
        EXPECT_EQ(layer->agents.size(), 1u);
        EXPECT_FALSE(eventPending);
        if (c.logged)
            EXPECT_TRUE(log.contains(c.logged));
        else
            EXPECT_TRUE(log.lines().empty());
        // Without a usable mood the target stays; a failed evaluation changes nothing, so
        // the target becomes the colour of the mood as it was.
        if (c.spoil == Spoil::evaluationThrows) {
            ASSERT_TRUE(moodBefore.has_value());
            EXPECT_EQ(layer->targetColor, (vn::ColorRGB{moodBefore->r, moodBefore->g, moodBefore->b}));
        } else {
            EXPECT_EQ(layer->targetColor, (vn::ColorRGB{1, 2, 3}));
        }
    }
}

TEST_F(SimulationScene, EmotionModelThatCannotBeLoadedIsShownInRedAndTheWorldRunsOn)
{
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "vennora-scene-no-model";
    std::filesystem::create_directories(empty);
    const std::string problem = "vnr.svc: Unable to open file! Is it placed where it should be?";
    HelloWorld* layer = nullptr;
    {
        ScopedDirectory inside(empty.string());
        vn::ScopedLogCapture log;
        layer = startRunning(10);
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(log.contains("EmotionModelStatus: " + problem))
            << (log.lines().empty() ? "" : log.lines()[0]);
    }
    EXPECT_EQ(layer->result, nullptr);

    // The reason, in red, with its lower right corner just above the close button.
    vn::LabelTTF* label = layer->problemLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->string(), problem);
    EXPECT_EQ(label->color(), vn::ColorRGB::red);
    const vn::Rect box = label->boundingBox();
    const vn::Size visible = director()->visibleSize();
    EXPECT_FLOAT_EQ(box.origin.x + box.size.width, visible.width - 8);
    EXPECT_FLOAT_EQ(box.origin.y, 40 + 8); // the close button is 40 points high
    const vntest::FrameImage frame = renderFrames(1);
    int red = 0;
    for (int y = 48; y < 48 + static_cast<int>(box.size.height); ++y)
        for (int x = 450; x < 900; ++x) {
            const vn::ColorRGBA p = frame.pixel(x, y);
            red += p.r > 200 && p.g < 60 && p.b < 60;
        }
    EXPECT_GT(red, 100) << "red text in the lower right";

    // Agents still come from a pool an earlier scene loaded; they leave without evaluations.
    if (Datapool::instance()) {
        EXPECT_EQ(layer->agents.size(), 10u);
        for (const Agent& agent : layer->agents)
            EXPECT_EQ(agent.body.color, (vn::ColorRGB{0, 0, 0}));
    }
    renderFrames(120);
    EXPECT_EQ(layer->evaluationCount(), 0u);
    EXPECT_EQ(layer->targetColor, vn::ColorRGB::white);
    EXPECT_EQ(layer->problemLabel(), label) << "shown for as long as the world runs";
}

TEST_F(SimulationScene, FatalConditionValueEndsTheProgramThroughTheCreation)
{
    // A need category of 1.0 or more is one of the checks that end the program.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vennora-scene-fatal";
    std::filesystem::create_directories(dir);
    std::ifstream in(resourcesDir + "/vnr.svc");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string good = "0.5,0.3,0.15;";
    ASSERT_NE(text.find(good), std::string::npos);
    text.replace(text.find(good), good.size(), "1.5,0.3,0.15;");
    std::ofstream(dir / "vnr.svc") << text;
    std::filesystem::copy_file(resourcesDir + "/vnr_pattern.svp", dir / "vnr_pattern.svp",
                               std::filesystem::copy_options::overwrite_existing);

    ScopedDirectory inside(dir.string());
    agentCount = 5;
    try {
        HelloWorld::create();
        ADD_FAILURE() << "no EmotionExit";
    } catch (const EmotionExit& exit) {
        EXPECT_EQ(exit.status(), emotionExitNeedCategoryTooLarge);
    }
}

TEST_F(SimulationScene, CloseButtonEndsTheDirector)
{
    HelloWorld* layer = startRunning(3);
    ASSERT_NE(layer, nullptr);
    const std::vector<vn::Menu*> menus = childrenOfType<vn::Menu>(layer);
    ASSERT_EQ(menus.size(), 1u);
    auto* close = dynamic_cast<vn::MenuItem*>(menus[0]->children()[0]);
    ASSERT_NE(close, nullptr);
    close->activate();
    EXPECT_TRUE(director()->isPurgePending());
    // The next frame purges the director with the scene, its space and agents.
    director()->frameStep();
    EXPECT_FALSE(eventPending);
}

} // namespace
