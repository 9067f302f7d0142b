// The simulation scene's physics world on Chipmunk: a space without gravity, four walls
// along the visible area on the space's static body, the square event area on a static body
// of its own, and the begin handler for the pair (event area, agent) that records the agent
// and lets it pass through. The scene owns what these functions build and frees it with
// freePhysicsSpace. Main thread only; the handler runs inside cpSpaceStep.
//
//     cpSpace* space = createPhysicsSpace();
//     std::array<cpShape*, 4> walls = addWalls(space, origin, visible);
//     cpShape* area = addEventArea(space, visible);
//     addEventHandler(space);
//     stepPhysics(space, 1.0 / 60.0);         // two half steps
//     if (eventPending) { ...; discardEventShape(space); }
#pragma once

#include <array>
#include <cstdint>

#include <chipmunk/chipmunk.h>

#include "engine/runtime/Types.h"

// Set by the begin handler during a step, consumed by the scene's next update. When several
// agents touch the area within one frame, the last one is recorded.
extern bool eventPending;
extern cpShape* eventShape;

constexpr double wallElasticity = 1.0;
constexpr double wallFriction = 1.0;
constexpr double eventAreaHalfSide = 57.0; // points: the area is a 114 x 114 square
constexpr double eventAreaElasticity = 1.0;
constexpr double eventAreaFriction = 1.0;
constexpr uintptr_t eventAreaCollisionType = 10;
constexpr uintptr_t agentCollisionType = 11;
constexpr int physicsStepsPerFrame = 2;
constexpr double agentMass = 1.0;
constexpr double agentElasticity = static_cast<double>(0.99f);
constexpr double agentFriction = static_cast<double>(0.3f);

// A space with Chipmunk's defaults and gravity (0, 0).
cpSpace* createPhysicsSpace();

// Segments of radius 0 on the space's static body: bottom, top, left, right of the
// rectangle (ox, oy) .. (ox + w, oy + h); elasticity and friction 1.
std::array<cpShape*, 4> addWalls(cpSpace* space, const vn::Point& origin, const vn::Size& visible);

// The square around (w / 2, h / 2) (the visible size halved, without the origin) on its own
// static body, collision type 10.
cpShape* addEventArea(cpSpace* space, const vn::Size& visible);

// An agent's physical part: a body of mass 1 and moment radius squared at the position, and
// a circle shape on it (elasticity 0.99 and friction 0.3 as floats widened, collision type
// 11), both added to the space. Answers the shape; its body is cpShapeGetBody.
cpShape* addAgentCircle(cpSpace* space, double radius, const cpVect& position);

// The begin handler for collision types 10 and 11; no other callbacks.
void addEventHandler(cpSpace* space);
cpBool eventAreaBegin(cpArbiter* arbiter, cpSpace* space, cpDataPointer userData);

// Two steps of half the frame interval (narrowed to float first), whatever the frame took.
void stepPhysics(cpSpace* space, double frameInterval);

// Takes eventShape out of the space and frees it, then clears eventShape and eventPending.
// A recorded shape that is not in this space (a scene that ended before its event was
// handled freed it) is only forgotten.
void discardEventShape(cpSpace* space);

// Frees the space with every body and shape in it (static bodies included) and forgets a
// recorded event of this space.
void freePhysicsSpace(cpSpace* space);
