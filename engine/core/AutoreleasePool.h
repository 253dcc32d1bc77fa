#pragma once

#include <string>
#include <vector>

namespace engine {

class Ref;

/// Owes one release to each entry; the Director clears it at the end of every frame.
class AutoreleasePool {
public:
    explicit AutoreleasePool(const std::string& name);
    ~AutoreleasePool();

    void addObject(Ref* object);
    void clear();

    const std::string& getName() const { return _name; }

private:
    std::vector<Ref*> _managedObjectArray;
    std::string _name;
};

/// The process-wide stack of pools; the last one is current.
class ReleasePoolManager {
public:
    static ReleasePoolManager* getInstance();
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    void push(AutoreleasePool* pool);
    void pop();

private:
    ReleasePoolManager();
    ~ReleasePoolManager();

    static ReleasePoolManager* s_singleInstance;
    std::vector<AutoreleasePool*> _releasePoolStack;
};

}  // namespace engine
