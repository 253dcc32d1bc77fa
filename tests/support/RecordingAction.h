#pragma once

#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"

namespace engine {
namespace test {

/// The entries recording actions write, in the order they happen.
using ActionLog = std::vector<std::string>;

/// Writes "name start", "name <t>" for every update and "name stop" into a shared log, and runs
/// a one-shot hook from inside its next update. A clone records as "name'", a reverse as
/// "-name", so a log shows which copy did what. Base is ActionInterval or ActionInstant.
template <class Base>
class BasicRecordingAction : public Base {
public:
    /// An autoreleased action; duration matters only to the interval kind.
    static BasicRecordingAction* create(std::string name, ActionLog* log, float duration = 1.0f) {
        auto* action = new (std::nothrow) BasicRecordingAction(std::move(name), log, duration);
        action->autorelease();
        return action;
    }

    BasicRecordingAction* clone() const override {
        return create(_name + "'", _log, this->getDuration());
    }
    BasicRecordingAction* reverse() const override {
        return create("-" + _name, _log, this->getDuration());
    }
    void startWithTarget(Node* target) override {
        _log->push_back(_name + " start");
        Base::startWithTarget(target);
    }
    void stop() override {
        _log->push_back(_name + " stop");
        Base::stop();
    }
    void update(float t) override {
        std::ostringstream entry;
        entry << _name << ' ' << t;
        _log->push_back(entry.str());
        std::function<void()> hook = std::move(onUpdate);
        onUpdate = nullptr;
        if (hook) {
            hook();
        }
    }

    const std::string& getName() const { return _name; }

    std::function<void()> onUpdate;

private:
    BasicRecordingAction(std::string name, ActionLog* log, float duration)
        : _name(std::move(name)), _log(log) {
        initDuration(duration);
    }

    void initDuration(float duration) {
        if constexpr (std::is_base_of<ActionInterval, Base>::value) {
            this->initWithDuration(duration);
        }
    }

    std::string _name;
    ActionLog* _log;
};

using RecordingAction = BasicRecordingAction<ActionInterval>;
using RecordingInstantAction = BasicRecordingAction<ActionInstant>;

}  // namespace test
}  // namespace engine
