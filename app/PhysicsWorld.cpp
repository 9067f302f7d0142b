/*
 * Builds and takes down the Chipmunk world and hands an event from the collision callback to the
 * scene through two globals. During a step eventAreaBegin merely records the agent's shape,
 * because Chipmunk locks the space while it steps and a shape cannot be removed then. The removal
 * waits for discardEventShape, which has to run between steps. Shapes and bodies are heap objects
 * that cpSpaceFree leaves alone, so freePhysicsSpace gathers and frees them itself.
 */
#include "app/PhysicsWorld.h"

#include <vector>

bool eventPending = false;
cpShape* eventShape = nullptr;

cpSpace* createPhysicsSpace()
{
    cpSpace* space = cpSpaceNew();
    cpSpaceSetGravity(space, cpv(0, 0));
    return space;
}

std::array<cpShape*, 4> addWalls(cpSpace* space, const vn::Point& origin, const vn::Size& visible)
{
    const double ox = origin.x, oy = origin.y;
    const double w = visible.width, h = visible.height;
    cpBody* ground = cpSpaceGetStaticBody(space);
    std::array<cpShape*, 4> walls{
        cpSegmentShapeNew(ground, cpv(ox, oy), cpv(ox + w, oy), 0),         // bottom
        cpSegmentShapeNew(ground, cpv(ox, oy + h), cpv(ox + w, oy + h), 0), // top
        cpSegmentShapeNew(ground, cpv(ox, oy), cpv(ox, oy + h), 0),         // left
        cpSegmentShapeNew(ground, cpv(ox + w, oy), cpv(ox + w, oy + h), 0), // right
    };
    for (cpShape* wall : walls) {
        cpShapeSetElasticity(wall, wallElasticity);
        cpShapeSetFriction(wall, wallFriction);
        cpSpaceAddShape(space, wall);
    }
    return walls;
}

cpShape* addEventArea(cpSpace* space, const vn::Size& visible)
{
    cpBody* body = cpBodyNewStatic();
    cpBodySetPosition(body, cpv(visible.width * 0.5f, visible.height * 0.5f));
    // NOTE: this Chipmunk refuses shapes whose body is not in the space, so the area's
    // static body is added too; a static body never moves, so nothing else changes.
    cpSpaceAddBody(space, body);
    // Corners are relative to the body, so a visible size of 480 x 320 puts the area at x 183 to
    // 297 and y 103 to 217.
    const double s = eventAreaHalfSide;
    const cpVect corners[4] = {cpv(-s, -s), cpv(-s, s), cpv(s, s), cpv(s, -s)};
    cpShape* area = cpPolyShapeNew(body, 4, corners, cpTransformIdentity, 0);
    cpShapeSetElasticity(area, eventAreaElasticity);
    cpShapeSetFriction(area, eventAreaFriction);
    cpShapeSetCollisionType(area, eventAreaCollisionType);
    cpSpaceAddShape(space, area);
    return area;
}

cpShape* addAgentCircle(cpSpace* space, double radius, const cpVect& position)
{
    // The inner and outer radius are equal, which gives the moment of a thin ring: radius 10 and
    // mass 1 make 100, where a solid disc would have 50.
    cpBody* body = cpBodyNew(agentMass, cpMomentForCircle(agentMass, radius, radius, cpvzero));
    cpBodySetPosition(body, position);
    cpSpaceAddBody(space, body);
    cpShape* shape = cpCircleShapeNew(body, radius, cpvzero);
    cpShapeSetElasticity(shape, agentElasticity);
    cpShapeSetFriction(shape, agentFriction);
    cpShapeSetCollisionType(shape, agentCollisionType);
    cpSpaceAddShape(space, shape);
    return shape;
}

void addEventHandler(cpSpace* space)
{
    cpCollisionHandler* handler =
        cpSpaceAddCollisionHandler(space, eventAreaCollisionType, agentCollisionType);
    handler->beginFunc = eventAreaBegin;
}

cpBool eventAreaBegin(cpArbiter* arbiter, cpSpace*, cpDataPointer)
{
    // The arbiter answers the shapes in the handler's order whichever way Chipmunk found
    // the pair: event area first, agent second.
    cpShape* area = nullptr;
    cpShape* agent = nullptr;
    cpArbiterGetShapes(arbiter, &area, &agent);
    eventPending = true;
    eventShape = agent;
    return cpFalse; // no collision response until the pair separates: the agent passes through
}

void stepPhysics(cpSpace* space, double frameInterval)
{
    // The half belongs to physicsStepsPerFrame being 2: changing that count alone would change how
    // much time a frame simulates.
    const double half = static_cast<float>(frameInterval) * 0.5;
    for (int i = 0; i < physicsStepsPerFrame; ++i)
        cpSpaceStep(space, half);
}

void discardEventShape(cpSpace* space)
{
    // Just the shape goes; its body stays in the space until the caller or freePhysicsSpace
    // removes it.
    if (eventShape && cpShapeGetSpace(eventShape) == space) {
        cpSpaceRemoveShape(space, eventShape);
        cpShapeFree(eventShape);
    }
    eventShape = nullptr;
    eventPending = false;
}

namespace {
void collectShape(cpShape* shape, void* list)
{
    static_cast<std::vector<cpShape*>*>(list)->push_back(shape);
}
void collectBody(cpBody* body, void* list)
{
    static_cast<std::vector<cpBody*>*>(list)->push_back(body);
}
} // namespace

void freePhysicsSpace(cpSpace* space)
{
    if (!space)
        return;
    // Must come before the shapes are freed, since cpShapeGetSpace reads the shape. An event
    // recorded for another space is kept.
    if (eventShape && cpShapeGetSpace(eventShape) == space) {
        eventShape = nullptr;
        eventPending = false;
    }
    std::vector<cpShape*> shapes;
    std::vector<cpBody*> bodies;
    // Collected first and removed afterwards, because the space is locked while Chipmunk iterates
    // over it.
    cpSpaceEachShape(space, collectShape, &shapes);
    cpSpaceEachBody(space, collectBody, &bodies);
    // Shapes go before bodies, as each shape still points to its body when it is removed.
    for (cpShape* shape : shapes) {
        cpSpaceRemoveShape(space, shape);
        cpShapeFree(shape);
    }
    for (cpBody* body : bodies) {
        cpSpaceRemoveBody(space, body);
        cpBodyFree(body);
    }
    cpSpaceFree(space); // its own static body goes with it
}
