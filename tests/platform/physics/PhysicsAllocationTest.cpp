// A step allocates nothing once the world's lists have grown to its pairs:
// this binary's operator new counts while a test asks it to. Bullet's own
// memory comes through its aligned allocator (malloc), so what is counted is
// the wrapper's.
#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* Allocate(std::size_t size, std::size_t alignment) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = nullptr;
    if (posix_memalign(&p, std::max(alignment, sizeof(void*)), size ? size : 1) != 0) throw std::bad_alloc();
    return p;
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size) {
    return Allocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

using namespace velkoda;
using namespace velkoda::physics;

namespace {

BodyDesc Box(BodyKind kind, Vec3 half, Vec3 at) {
    BodyDesc d;
    d.kind = kind;
    d.halfExtents = half;
    d.position = at;
    return d;
}

// A walled floor with a zone across the middle, and six dice thrown from
// one end: they hit the floor, the far wall and each other, and cross the
// zone on the way there and back.
struct ThrowingTable {
    PhysicsWorld w;
    std::array<BodyId, 6> dice{};
    ThrowingTable() {
        w.SetDeactivationTime(0.6f);
        w.CreateBody(Box(BodyKind::Static, {6, 0.5f, 4}, {0, -0.5f, 0}));
        w.CreateBody(Box(BodyKind::Static, {0.5f, 2, 4}, {3.5f, 2, 0}));
        w.CreateBody(Box(BodyKind::Static, {0.5f, 2, 4}, {-3.5f, 2, 0}));
        w.CreateBody(Box(BodyKind::Static, {4, 2, 0.5f}, {0, 2, 2.5f}));
        w.CreateBody(Box(BodyKind::Static, {4, 2, 0.5f}, {0, 2, -2.5f}));
        w.CreateBody(Box(BodyKind::Trigger, {0.5f, 1, 2}, {0, 1, 0}));
        for (std::size_t i = 0; i < dice.size(); ++i) {
            BodyDesc d = Box(BodyKind::Dynamic, {0.4f, 0.4f, 0.4f}, Start(i));
            d.material.restitution = 0.7f;
            dice[i] = w.CreateBody(d);
        }
    }
    static Vec3 Start(std::size_t i) {
        return {-2.5f + 0.9f * static_cast<float>(i % 2), 1.5f, -1.2f + 1.2f * static_cast<float>(i / 2)};
    }
    void Throw() {
        for (std::size_t i = 0; i < dice.size(); ++i) {
            w.Teleport(dice[i], Start(i), Quat::Euler(10.0f * static_cast<float>(i), 25, 0), false);
            w.AddForce(dice[i],
                       {600.0f + 40.0f * static_cast<float>(i), -100, 30.0f * static_cast<float>(i) - 75});
            w.AddTorque(dice[i], {20, 15.0f * static_cast<float>(i), -30});
        }
    }
};

} // namespace

TEST(PhysicsWorld, AStepAllocatesNothingOnceItsListsHaveGrown) {
    ThrowingTable t;
    t.Throw();
    for (int step = 0; step < 300; ++step)
        t.w.Step();

    // The same throw again, counted: landing, bouncing, knocking together,
    // crossing the zone, coming to rest.
    t.Throw();
    int contacts = 0, entries = 0;
    allocations = 0;
    counting = true;
    for (int step = 0; step < 300; ++step) {
        t.w.Step();
        contacts += static_cast<int>(t.w.Contacts().size());
        entries += static_cast<int>(t.w.Triggers().size());
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0) << "allocations in 300 steps";
    EXPECT_GT(contacts, 12) << "the dice must land, hit the wall and each other for this to mean anything";
    EXPECT_GE(entries, 6) << "and cross the zone";
    for (BodyId die : t.dice)
        EXPECT_TRUE(t.w.IsAsleep(die)) << "the throw is over by the end";
}
