#include "engine/core/AutoreleasePool.h"

#include "engine/core/Ref.h"

namespace engine {

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name) {
    _managedObjectArray.reserve(150);
    ReleasePoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    clear();
    ReleasePoolManager::getInstance()->pop();
}

void AutoreleasePool::addObject(Ref* object) {
    _managedObjectArray.push_back(object);
}

void AutoreleasePool::clear() {
    // The list is moved out first so that objects autoreleased while these are released (from a
    // destructor, say) land in the fresh list and wait for the next clear.
    std::vector<Ref*> releasings;
    releasings.swap(_managedObjectArray);
    for (Ref* object : releasings) {
        object->release();
    }
}

ReleasePoolManager* ReleasePoolManager::s_singleInstance = nullptr;

ReleasePoolManager* ReleasePoolManager::getInstance() {
    if (s_singleInstance == nullptr) {
        // The instance is stored before the first pool exists: the pool's constructor asks for
        // the manager again to push itself.
        s_singleInstance = new ReleasePoolManager();
        new AutoreleasePool("engine autorelease pool");
    }
    return s_singleInstance;
}

void ReleasePoolManager::destroyInstance() {
    delete s_singleInstance;
    s_singleInstance = nullptr;
}

ReleasePoolManager::ReleasePoolManager() {
    _releasePoolStack.reserve(10);
}

ReleasePoolManager::~ReleasePoolManager() {
    // Each pool pops itself from the stack in its destructor.
    while (!_releasePoolStack.empty()) {
        delete _releasePoolStack.back();
    }
}

AutoreleasePool* ReleasePoolManager::getCurrentPool() const {
    return _releasePoolStack.back();
}

void ReleasePoolManager::push(AutoreleasePool* pool) {
    _releasePoolStack.push_back(pool);
}

void ReleasePoolManager::pop() {
    _releasePoolStack.pop_back();
}

}  // namespace engine
