/*
 * Numbers objects from 1 in creation order, copies included, and ends their shared life block on
 * destruction.
 */
#include "engine/core/Object.h"

namespace Engine {

namespace {
uint64_t g_nextInstanceId = 1;
}

Object::Object() : _instanceId(g_nextInstanceId++), _life(std::make_shared<LifeBlock>()) {}

Object::Object(const Object&) : Object() {}

Object::~Object() { Die(); }

}  // namespace Engine
