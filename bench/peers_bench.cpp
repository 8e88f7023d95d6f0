// Peers for the game's own figures, run in the same binary: two general 2D physics engines
// stepping the scene of a match, and the plain memory passes every whole-picture
// operation is bounded by.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <chipmunk/chipmunk.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/platform/surface.h"

namespace {

// The scene: layout 3 (a floor and four short walls, five static boxes) and the two
// fighters, discs of radius 8 at their start positions. Pixels and frames.
// Fighters land on floors, bounce off walls without losing speed and push each other
// without bouncing.
struct Box {
    double Left, Top, Width, Height;
    float Bounce;
};
constexpr Box SceneBoxes[] = {{50, 150, 200, 1, 0}, {50, 100, 1, 20, 1}, {250, 100, 1, 20, 1},
                              {100, 10, 1, 20, 1}, {200, 10, 1, 20, 1}};
constexpr double Radius = 8, Gravity = 0.06, TopSpeed = 7.5, FallOut = 320;
constexpr double Starts[2][2] = {{75, 142}, {225, 142}};

// Each fighter walks at the other and now and then dashes, and one that falls out comes back
// at its start, so the discs keep meeting each other, the floor, the walls and the field's
// bottom (a fall in 300 to 500 steps; the demo's fighters fall once in about 600 frames).
constexpr double Walk = 0.1125;
constexpr int DashEvery = 3000;
double DriveToward(int64_t step, int p, double vx, double x, double otherX) {
    // Not off the floor's ends after a fighter that is falling out.
    const double target = otherX < 60 ? 60 : otherX > 240 ? 240 : otherX;
    const double toward = target > x ? 1 : -1;
    if ((step + DashEvery / 2 * p) % DashEvery == 0) return toward * TopSpeed;
    const double v = vx + toward * Walk;
    return v > TopSpeed ? TopSpeed : v < -TopSpeed ? -TopSpeed : v;
}

// Falls per million steps show that the scene stays busy, as the demo's do.
void ReportSteps(benchmark::State& state, int64_t falls) {
    state.SetItemsProcessed(state.iterations());
    state.counters["falls/M"] = 1e6 * static_cast<double>(falls) / static_cast<double>(state.iterations());
}

constexpr cpCollisionType DiscType = 1;

cpBool MeetWithoutBounce(cpArbiter* arb, cpSpace*, cpDataPointer) {
    cpArbiterSetRestitution(arb, 0);
    return cpTrue;
}

void BM_PeerChipmunkStep(benchmark::State& state) {
    cpSpace* space = cpSpaceNew();
    cpSpaceSetGravity(space, cpv(0, Gravity));
    cpSpaceAddCollisionHandler(space, DiscType, DiscType)->preSolveFunc = MeetWithoutBounce;
    std::vector<cpShape*> shapes;
    for (const Box& b : SceneBoxes) {
        cpShape* s = cpSpaceAddShape(space, cpBoxShapeNew2(cpSpaceGetStaticBody(space),
                                                           cpBBNew(b.Left, b.Top, b.Left + b.Width, b.Top + b.Height), 0));
        cpShapeSetElasticity(s, b.Bounce);  // times the disc's 1
        cpShapeSetFriction(s, 0);
        shapes.push_back(s);
    }
    cpBody* bodies[2];
    int64_t falls = 0;
    for (int p = 0; p < 2; ++p) {
        bodies[p] = cpSpaceAddBody(space, cpBodyNew(1, cpMomentForCircle(1, 0, Radius, cpvzero)));
        cpBodySetPosition(bodies[p], cpv(Starts[p][0], Starts[p][1]));
        cpShape* s = cpSpaceAddShape(space, cpCircleShapeNew(bodies[p], Radius, cpvzero));
        cpShapeSetCollisionType(s, DiscType);
        cpShapeSetElasticity(s, 1);
        cpShapeSetFriction(s, 0);
        shapes.push_back(s);
    }
    int64_t step = 0;
    for (auto _ : state) {
        ++step;
        for (int p = 0; p < 2; ++p) {
            const cpVect at = cpBodyGetPosition(bodies[p]);
            if (at.y >= FallOut) {
                cpBodySetPosition(bodies[p], cpv(Starts[p][0], Starts[p][1]));
                cpBodySetVelocity(bodies[p], cpvzero);
                ++falls;
                continue;
            }
            const cpVect v = cpBodyGetVelocity(bodies[p]);
            const double otherX = cpBodyGetPosition(bodies[1 - p]).x;
            cpBodySetVelocity(bodies[p], cpv(DriveToward(step, p, v.x, at.x, otherX), v.y));
        }
        cpSpaceStep(space, 1);
        const double x = cpBodyGetPosition(bodies[0]).x;
        benchmark::DoNotOptimize(x);
    }
    ReportSteps(state, falls);
    for (cpShape* s : shapes) {
        cpSpaceRemoveShape(space, s);
        cpShapeFree(s);
    }
    for (cpBody* b : bodies) {
        cpSpaceRemoveBody(space, b);
        cpBodyFree(b);
    }
    cpSpaceFree(space);
}
BENCHMARK(BM_PeerChipmunkStep);

// Box2D is tuned for metres and seconds (it caps a step's travel at 2 units): 10 pixels a
// metre and a step of 1/60 s give it bodies of 1.6 m at up to 4.5 m/s.
constexpr float PixelsPerMetre = 10, Step = 1.0f / 60;
constexpr float ToMetresPerSecond = 60 / PixelsPerMetre;

void BM_PeerBox2dStep(benchmark::State& state) {
    b2World world(b2Vec2(0, static_cast<float>(Gravity) * 60 * ToMetresPerSecond));
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    for (const Box& b : SceneBoxes) {
        b2PolygonShape box;
        const float hw = static_cast<float>(b.Width / 2 / PixelsPerMetre);
        const float hh = static_cast<float>(b.Height / 2 / PixelsPerMetre);
        box.SetAsBox(hw, hh,
                     b2Vec2(static_cast<float>(b.Left / PixelsPerMetre) + hw,
                            static_cast<float>(b.Top / PixelsPerMetre) + hh),
                     0);
        b2FixtureDef fd;
        fd.shape = &box;
        fd.friction = 0;
        fd.restitution = b.Bounce;  // the larger of the two touching fixtures' counts
        ground->CreateFixture(&fd);
    }
    b2Body* bodies[2];
    int64_t falls = 0;
    for (int p = 0; p < 2; ++p) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.allowSleep = false;
        def.position.Set(static_cast<float>(Starts[p][0] / PixelsPerMetre),
                         static_cast<float>(Starts[p][1] / PixelsPerMetre));
        bodies[p] = world.CreateBody(&def);
        b2CircleShape disc;
        disc.m_radius = static_cast<float>(Radius / PixelsPerMetre);
        b2FixtureDef fd;
        fd.shape = &disc;
        fd.density = 1;
        fd.friction = 0;
        fd.restitution = 0;
        bodies[p]->CreateFixture(&fd);
    }
    int64_t step = 0;
    for (auto _ : state) {
        ++step;
        for (int p = 0; p < 2; ++p) {
            const b2Vec2 at = bodies[p]->GetPosition();
            if (at.y * PixelsPerMetre >= FallOut) {
                bodies[p]->SetTransform(b2Vec2(static_cast<float>(Starts[p][0] / PixelsPerMetre),
                                               static_cast<float>(Starts[p][1] / PixelsPerMetre)),
                                        0);
                bodies[p]->SetLinearVelocity(b2Vec2(0, 0));
                ++falls;
                continue;
            }
            const b2Vec2 v = bodies[p]->GetLinearVelocity();
            const double vx = DriveToward(step, p, v.x / ToMetresPerSecond, at.x * PixelsPerMetre,
                                          bodies[1 - p]->GetPosition().x * PixelsPerMetre);
            bodies[p]->SetLinearVelocity(b2Vec2(static_cast<float>(vx) * ToMetresPerSecond, v.y));
        }
        world.Step(Step, 8, 3);
        const float x = bodies[0]->GetPosition().x;
        benchmark::DoNotOptimize(x);
    }
    ReportSteps(state, falls);
}
BENCHMARK(BM_PeerBox2dStep);

// The floor of every whole-picture pass: one picture's worth of memset and of memcpy.
void BM_PictureMemset(benchmark::State& state) {
    auto s = std::make_unique<Surface>();
    for (auto _ : state) {
        std::memset(s->Pixels.data(), 0xFA, sizeof s->Pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof s->Pixels));
}
BENCHMARK(BM_PictureMemset);

void BM_PictureMemcpy(benchmark::State& state) {
    auto a = std::make_unique<Surface>(), b = std::make_unique<Surface>();
    for (auto _ : state) {
        std::memcpy(a->Pixels.data(), b->Pixels.data(), sizeof a->Pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sizeof a->Pixels));
}
BENCHMARK(BM_PictureMemcpy);

}  // namespace
