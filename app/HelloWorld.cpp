/*
 * Builds the simulation scene and runs it frame by frame. init lays out the nodes, loads the
 * emotion model, creates the physics space and then the agents, each stage using what the earlier
 * ones left in the members. Every update first handles a pending event, which evaluates one agent,
 * removes it and may set a new target colour; then the mood image moves one step towards that
 * target, the physics advances and the sprites follow their bodies. The simulation goes on when
 * the model gives no result; only the evaluations are left out.
 */
#include "app/HelloWorld.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "app/AgentLayout.h"
#include "app/EmotionModelStatus.h"
#include "app/EventLog.h"
#include "app/PhysicsWorld.h"
#include "app/ProblemLine.h"
#include "app/emotion/AppraisalResult.h"
#include "app/emotion/Datapool.h"
#include "app/emotion/EmotionColors.h"
#include "app/emotion/EmotionError.h"
#include "app/emotion/EmotionJson.h"
#include "app/emotion/EmotionLoader.h"
#include "engine/render/Texture2D.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemImage.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"

namespace {
constexpr char closeNormalImage[] = "CloseNormal.png";
constexpr char closeSelectedImage[] = "CloseSelected.png";
constexpr char iconImage[] = "Icon.png";
constexpr char eventImage[] = "Event.png";
constexpr char titleText[] = "Vennora";
constexpr char titleFont[] = "Arial";
constexpr char situationText[] = " ";
} // namespace

HelloWorld* HelloWorld::create()
{
    return vn::createAutoreleased<HelloWorld>([](HelloWorld* layer) {
        // The scheduler holds the layer from init on; when init fails or throws (the condition
        // file's fatal value checks end the program), it lets the layer go first.
        bool made = false;
        try {
            made = layer->init();
        } catch (...) {
            layer->unscheduleUpdate();
            throw;
        }
        if (!made)
            layer->unscheduleUpdate();
        return made;
    });
}

// The agent records hold plain pointers to shapes and bodies in the space, so they are dropped
// before the space is freed.
HelloWorld::~HelloWorld()
{
    agents.clear();
    freePhysicsSpace(space);
    space = nullptr;
}

bool HelloWorld::init()
{
    if (!vn::Layer::init())
        return false;
    vn::Director* director = vn::Director::instance();
    const vn::Size visible = director->visibleSize();
    const vn::Point origin = director->visibleOrigin();
    const float w = visible.width, h = visible.height, ox = origin.x, oy = origin.y;

    // A missing close or icon image, or a title that cannot be drawn, leaves that node out;
    // the world itself needs only the event image.
    vn::MenuItemImage* closeItem = vn::MenuItemImage::create(closeNormalImage, closeSelectedImage,
                                                             [this](vn::Object*) { menuCloseCallback(); });
    vn::Menu* menu = closeItem ? vn::Menu::createWithItems({closeItem}) : nullptr;
    // Stays 0 without a close button; showEmotionProblem uses it to place the problem line above
    // the button.
    float closeHeight = 0.0f;
    if (menu) {
        const vn::Size item = closeItem->contentSize();
        closeHeight = item.height;
        closeItem->setPosition(vn::Point(ox + w - item.width / 2, oy + item.height / 2));
        // With the menu at (0, 0), the item's position counts directly in the layer's coordinates.
        menu->setPosition(vn::Point(0, 0));
        addChild(menu, menuZ);
    } else {
        vn::engineLog("HelloWorld: no close button");
    }

    if (vn::LabelTTF* title = vn::LabelTTF::create(titleText, titleFont, titleFontSize)) {
        title->setPosition(vn::Point(ox + w / 2, oy + h - title->contentSize().height));
        addChild(title, titleZ);
    } else {
        vn::engineLog("HelloWorld: no title label");
    }

    if (vn::Sprite* icon = vn::Sprite::create(iconImage)) {
        icon->setPosition(vn::Point(ox + w / 2, oy + h / 2));
        addChild(icon, iconZ, iconTag);
    } else {
        vn::engineLog("HelloWorld: no icon ('%s' cannot be loaded)", iconImage);
    }

    vn::SpriteBatchNode* batch = vn::SpriteBatchNode::create(eventImage, batchNodeCapacity);
    // Made from the batch's own texture, since the sprite becomes a child of that batch.
    vn::Sprite* mood = batch ? vn::Sprite::create(batch->texture()) : nullptr;
    if (!mood) {
        vn::engineLog("HelloWorld: the world needs '%s', which cannot be loaded", eventImage);
        return false;
    }
    eventTexture = batch->texture();
    mood->setPosition(vn::Point(ox + w / 2, oy + h / 2));
    mood->setScale(moodImageScale);
    // Starting with the target equal to the image's colour keeps walkMoodColor still until an
    // event supplies another target.
    targetColor = mood->color();
    batch->addChild(mood, moodImageZ, moodImageTag);
    addChild(batch, batchNodeZ, batchNodeTag);

    scheduleUpdate();
    // The order from here on is fixed: the problem line needs the outcome of the load, and
    // createAgents needs the model's result, the space and the event texture set above.
    loadEmotionModel();
    showEmotionProblem(closeHeight);
    initPhysics();
    agents.clear();
    createAgents();
    return true;
}

void HelloWorld::loadEmotionModel()
{
    const EmotionModel model = EmotionModelStatus::load(conditionFile, patternFile);
    datacenter = model.datacenter;
    patternId = model.patternId;
    result = model.result;
}

void HelloWorld::showEmotionProblem(float closeButtonHeight)
{
    const std::string& problem = EmotionModelStatus::problem();
    if (problem.empty())
        return;
    if (vn::LabelTTF* label = ProblemLine::createAboveCloseButton(problem, closeButtonHeight))
        addChild(label, problemLabelZ, problemLabelTag);
}

// Null when no problem line was added.
vn::LabelTTF* HelloWorld::problemLabel() const
{
    return dynamic_cast<vn::LabelTTF*>(childByTag(problemLabelTag));
}

bool HelloWorld::initPhysics()
{
    vn::Director* director = vn::Director::instance();
    const vn::Size visible = director->visibleSize();
    space = createPhysicsSpace();
    walls = addWalls(space, director->visibleOrigin(), visible);
    eventArea = addEventArea(space, visible);
    addEventHandler(space);
    return true;
}

void HelloWorld::createAgents()
{
    if (agentCount == 0)
        return;
    const Datapool* pool = Datapool::instance();
    // The empty lists must be caught here: AgentLayout takes a count of 0 as 1 and would answer
    // index 0, which an empty list does not have.
    if (!pool || pool->objects.empty() || pool->akteurs.empty()) {
        vn::engineLog("HelloWorld: no agents: the emotion model has no actors or no objects");
        return;
    }
    vn::Director* director = vn::Director::instance();
    // The margin is half the unscaled texture, more than any agent needs: a 40-pixel texture gives
    // a margin of 20, while the largest scale, 0.5, gives a radius of 10.
    const SpawnBounds bounds = AgentLayout::spawnBounds(static_cast<float>(eventTexture->pixelsWide()),
                                                        director->visibleOrigin(), director->visibleSize());
    AgentLayout layout(static_cast<uint32_t>(pool->objects.size()),
                       static_cast<uint32_t>(pool->akteurs.size()), bounds);
    vn::SpriteBatchNode* batch = eventBatchNode();
    agents.reserve(agentCount);
    for (uint32_t i = 0; i < agentCount; ++i) {
        const AgentPlacement p = layout.next();
        agents.push_back(createAgent(space, result, p.objectIndex, p.actorIndex,
                                     vn::Point(static_cast<float>(p.x), static_cast<float>(p.y)), batch));
    }
    vn::engineLog("HelloWorld: %zu agents made", agents.size());
}

void HelloWorld::update(float)
{
    // Counted before the event is handled, so the world_frame in a log line includes the current
    // update.
    ++worldFrames_;
    if (eventPending) {
        handleEvent();
        if (result) {
            // A mood that gives no colour leaves the previous target in place.
            if (const std::optional<EmotionColor> target = moodTargetColor(*result))
                targetColor = vn::ColorRGB{target->r, target->g, target->b};
        }
    }
    walkMoodColor();
    // The step is the director's set interval, not the elapsed time that update receives and
    // ignores, so a late frame does not lengthen it.
    stepPhysics(space, vn::Director::instance()->frameInterval());
    for (Agent& agent : agents)
        syncAgent(agent.body);
}

// Finds the agent whose shape had the event, evaluates its actor and object where possible, and
// removes the agent either way. The shape is discarded at the end even if no agent matches. This
// runs from update before stepPhysics, because Chipmunk does not allow shapes to be removed while
// a space is stepping.
void HelloWorld::handleEvent()
{
    const auto found = std::find_if(agents.begin(), agents.end(),
                                    [](const Agent& agent) { return agent.body.shape == eventShape; });
    if (eventShape && found != agents.end()) {
        // The evaluation needs a result whose mood gives a colour; otherwise it is skipped.
        const AgentInfo info = found->info;
        // info above is a copy because the record is erased before logEvaluation needs it.
        // evaluated says that an evaluation was tried, answered what it returned; a thrown error
        // leaves answered false and fills error.
        bool evaluated = false, answered = false;
        std::string error;
        if (result && moodTargetColor(*result)) {
            const Situation situation{situationText, info.actor, info.object};
            evaluated = true;
            try {
                answered = result->evaluateSituation(situation);
                // Reached only when evaluateSituation returns, so a false answer counts and an
                // exception does not.
                ++evaluationCount_;
            } catch (const std::exception& failure) {
                error = describeEmotionFailure(failure);
                vn::engineLog("HelloWorld: the evaluation of %s with %s failed: %s", info.actor->name.c_str(),
                              info.object->name.c_str(), error.c_str());
            }
        }
        // The sprite has to leave the batch while found is still valid; the erase below ends that
        // and drops the last pointer to the sprite held here.
        if (found->body.sprite)
            if (vn::SpriteBatchNode* batch = eventBatchNode())
                batch->removeChild(found->body.sprite, true);
        agents.erase(found);
        if (evaluated)
            logEvaluation(info, answered, error);
    }
    discardEventShape(space);
}

// Writes one JSON line for an evaluation that was tried. The caller tries one only with a result,
// so result is not null here. A failed evaluation logs its error in place of the result fields and
// the tint.
void HelloWorld::logEvaluation(const AgentInfo& info, bool answered, const std::string& error)
{
    EventLog* log = EventLog::shared();
    if (!log)
        return;
    EmotionJson json;
    // The frame this update belongs to is presented as number totalFrames() + 1, as the
    // frame capture numbers its files.
    json.key("frame").integer(static_cast<int64_t>(vn::Director::instance()->totalFrames()) + 1);
    json.key("seconds").decimal(EventLog::secondsSinceStart(), 3);
    json.key("world_frame").integer(worldFrames_);
    json.key("actor").integer(info.actorIndex).key("object").integer(info.objectIndex);
    if (!error.empty()) {
        json.key("ok").boolean(false).key("error").string(error);
    } else {
        json.key("ok").boolean(answered);
        json.resultFields(result, false);
        json.key("tint").color(agentTint(*result, info.actor, info.object));
    }
    // The handled agent is already erased: an event among 100 agents logs 99.
    json.key("agents").integer(static_cast<int64_t>(agents.size()));
    log->append(json.finish());
}

// Moves one colour channel by one, wrapping at both ends. From 250 to 5 the difference is -245,
// which is 11 in 8 bits, so it counts up through 255 and 0 in 11 steps. Exactly 128 apart reads as
// -128 and counts down.
uint8_t HelloWorld::stepMoodChannel(uint8_t current, uint8_t target)
{
    if (current == target)
        return current;
    // The signed 8-bit difference picks the shorter way round the 256 values.
    const auto difference = static_cast<int8_t>(static_cast<uint8_t>(target - current));
    return static_cast<uint8_t>(difference < 0 ? current - 1 : current + 1);
}

// Each channel moves on its own by at most one per update, so a change of colour takes at most 128
// updates, a little over two seconds at 60 per second.
void HelloWorld::walkMoodColor()
{
    vn::Sprite* mood = moodImage();
    if (!mood)
        return;
    const vn::ColorRGB& now = mood->color();
    mood->setColor(vn::ColorRGB{stepMoodChannel(now.r, targetColor.r), stepMoodChannel(now.g, targetColor.g),
                                stepMoodChannel(now.b, targetColor.b)});
}

vn::SpriteBatchNode* HelloWorld::eventBatchNode() const
{
    return dynamic_cast<vn::SpriteBatchNode*>(childByTag(batchNodeTag));
}

// The mood image is a child of the batch node, not of the layer, so the batch has to be found
// first; null if either is absent.
vn::Sprite* HelloWorld::moodImage() const
{
    vn::SpriteBatchNode* batch = eventBatchNode();
    return batch ? dynamic_cast<vn::Sprite*>(batch->childByTag(moodImageTag)) : nullptr;
}

void HelloWorld::menuCloseCallback()
{
    vn::Director::instance()->end();
}
