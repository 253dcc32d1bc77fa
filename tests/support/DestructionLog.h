#pragma once

#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace test {

/// An engine object that writes its name into a log when it is destroyed, so that a test sees
/// the order in which an owner lets its objects go. Born with one reference, as Base is.
template <class Base>
class Logged : public Base {
public:
    template <class... Args>
    Logged(std::vector<std::string>* log, std::string name, Args&&... args)
        : Base(std::forward<Args>(args)...), _log(log), _name(std::move(name)) {}
    ~Logged() override { _log->push_back(_name); }

private:
    std::vector<std::string>* _log;
    std::string _name;
};

}  // namespace test
}  // namespace engine
