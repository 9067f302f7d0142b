/*
 * Turns one actor and one object of the emotion model into a drifting, tinted circle and keeps its
 * sprite in step with the physics. createAgent does the one-time work: it looks up the model
 * entries, makes the sprite, shape and body, and uses colorAgent and syncAgent for the first tint
 * and position. After that the sprite follows the body only when syncAgent runs again. An agent
 * without a sprite still gets its shape, body, colour and velocity.
 */
#include "app/Agent.h"

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <cstdlib>
#include <iterator>

#include "app/PhysicsWorld.h"
#include "app/emotion/Datapool.h"
#include "app/emotion/EmotionColors.h"
#include "engine/render/Texture2D.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"

uint32_t agentCount = 0;

namespace {
constexpr float degreesPerRadian = 57.29578f;

// Maps rand() to -500 .. 499: a draw of 1234 leaves 234 and gives -266.
int velocityComponent()
{
    return std::rand() % agentSpeedRange - agentSpeedRange / 2;
}
} // namespace

float agentSizeFor(uint32_t objectIndex)
{
    // Index 9 is past the seven entries, so it takes entry 6, a scale of 0.05.
    constexpr uint32_t entries = static_cast<uint32_t>(std::size(agentSizes));
    return agentSizes[objectIndex < entries ? objectIndex : entries - 1];
}

Agent createAgent(cpSpace* space, const AppraisalResult* result, uint32_t objectIndex, uint32_t actorIndex,
                  const vn::Point& position, vn::SpriteBatchNode* batchNode)
{
    Datapool& pool = *Datapool::instance();
    Agent agent;
    agent.info.object = &pool.objects.at(objectIndex);
    agent.info.actor = &pool.akteurs.at(actorIndex);
    agent.info.actorIndex = actorIndex;
    agent.info.objectIndex = objectIndex;

    AgentBody& body = agent.body;
    body.color = vn::ColorRGB{0, 0, 0};
    vn::Texture2D* texture = batchNode->texture();
    body.sprite = vn::Sprite::create(texture);
    if (!body.sprite)
        vn::engineLog("Agent: no sprite for the agent at (%.0f, %.0f); it moves unseen", position.x,
                      position.y);
    const float size = agentSizeFor(objectIndex);
    // Half the scaled texture width, so the circle matches the drawn image: 40 pixels at scale
    // 0.25 give 5. Without a texture the radius is 0.
    body.radius = static_cast<float>(texture ? texture->pixelsWide() : 0) * size * 0.5f;
    if (body.sprite)
        body.sprite->setScale(size);

    body.shape = addAgentCircle(space, body.radius, cpv(position.x, position.y));
    body.body = cpShapeGetBody(body.shape);
    colorAgent(body, agent.info, result);
    if (body.sprite) {
        batchNode->addChild(body.sprite, body.sprite->localZ(), body.sprite->tag());
        // Placed at once: the first frame draws before the scene's first update.
        syncAgent(body);
    }

    // Two statements fix the order of the draws; as arguments of cpv their order would be
    // unspecified.
    const int ry = velocityComponent();
    const int rx = velocityComponent();
    cpBodyActivate(body.body);
    cpBodySetVelocity(body.body, cpv(rx, ry));
    return agent;
}

void colorAgent(AgentBody& body, const AgentInfo& info, const AppraisalResult* result)
{
    const EmotionColor tint = result ? agentTint(*result, info.actor, info.object) : EmotionColor{};
    body.color = vn::ColorRGB{tint.r, tint.g, tint.b};
    if (body.sprite)
        body.sprite->setColor(body.color);
}

void syncAgent(AgentBody& body)
{
    if (!body.sprite)
        return;
    const cpVect position = cpBodyGetPosition(body.body);
    body.sprite->setPositionXY(static_cast<float>(position.x), static_cast<float>(position.y));
    cpVect rotation = cpBodyGetRotation(body.body);
    const cpFloat length = cpvlength(rotation);
    // A zero vector cannot be normalised (the result would be NaN), so it counts as no rotation;
    // (0, 1) becomes 90 degrees.
    rotation = length > 0 ? cpvmult(rotation, 1.0 / length) : cpv(1, 0);
    body.sprite->setRotation(static_cast<float>(std::atan2(rotation.y, rotation.x)) * degreesPerRadian);
}
