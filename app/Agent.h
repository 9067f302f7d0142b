// One agent of the simulation scene: a circular body drifting in the scene's physics space,
// drawn as a small tinted sprite on the scene's event batch node, standing for one actor
// and one object of the loaded emotion model. The scene's agents list owns the records (by
// value); the batch node owns the sprite and the space holds the shape and body. Main thread
// only. Also the process-wide number of agents that the next simulation scene creates.
//
//     Agent agent = createAgent(space, result, objectIndex, actorIndex, position, batchNode);
//     cpSpaceStep(space, dt);
//     syncAgent(agent.body);   // the sprite follows the body
#pragma once

#include <cstdint>

#include "engine/runtime/Types.h"

struct cpBody;
struct cpShape;
struct cpSpace;
class AppraisalResult;
struct ActorEntry;
struct ObjectEntry;

namespace vn {
class Sprite;
class SpriteBatchNode;
} // namespace vn

// Agents the next simulation scene creates; 0 at program start, set by the title menu.
extern uint32_t agentCount;

struct AgentInfo {
    const ObjectEntry* object = nullptr; // an entry of the Datapool's objects
    const ActorEntry* actor = nullptr;   // an entry of the Datapool's akteurs
    uint32_t actorIndex = 0;
    uint32_t objectIndex = 0;
};

struct AgentBody {
    vn::ColorRGB color;           // the tint, (0, 0, 0) until colorAgent
    float radius = 0.0f;          // points
    vn::Sprite* sprite = nullptr; // a child of the event batch node, which owns it
    cpShape* shape = nullptr;     // in the space until the agent's event is handled
    cpBody* body = nullptr;       // stays in the space (and keeps moving) after that
};

struct Agent {
    AgentBody body;
    AgentInfo info;
};

// Scale of the agent's sprite by object index; indices past the table take its last entry.
constexpr float agentSizes[] = {0.5f, 0.4f, 0.3f, 0.25f, 0.2f, 0.1f, 0.05f};
float agentSizeFor(uint32_t objectIndex);

constexpr int agentSpeedRange = 1000; // each velocity component lies in -500 .. 499 points/s

// Builds one agent on the batch node's texture at position (points): the entries of the
// Datapool at the indices (both must be valid), a sprite scaled by the size table, a body
// and a circle shape added to the space, the tint of colorAgent, and a velocity from two
// rand() draws (y first, then x). The result may be null: the agent is then tinted black.
Agent createAgent(cpSpace* space, const AppraisalResult* result, uint32_t objectIndex, uint32_t actorIndex,
                  const vn::Point& position, vn::SpriteBatchNode* batchNode);

// Sets body.color from the result's attitude copy of the actor (red, green) and standard
// copy of the object (blue), 0 for whatever is absent, and tints the sprite with it.
void colorAgent(AgentBody& body, const AgentInfo& info, const AppraisalResult* result);

// Copies the body's position and angle (degrees, the sign as Chipmunk gives it) to the sprite.
void syncAgent(AgentBody& body);
