/*
 * Ties each group command to one render queue id for its whole life: the constructor takes an id
 * from the renderer's manager, init gives it back and takes one again, and the destructor gives it
 * back.
 */
#include "engine/renderer/GroupCommand.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/renderer/GroupCommandManager.h"
#include "engine/renderer/Renderer.h"

namespace engine {

GroupCommand::GroupCommand(Ref* owner) : RenderCommand(owner) {
    _type = Type::GROUP_COMMAND;
    Renderer* renderer = Director::getInstance()->getRenderer();
    // With no manager, _manager stays null and the id stays −1, so init and the destructor leave
    // ids alone.
    if (renderer == nullptr || renderer->getGroupCommandManager() == nullptr) {
        logMessage("GroupCommand: no renderer to take a render queue from");
        return;
    }
    _manager = renderer->getGroupCommandManager();
    _renderQueueID = _manager->getGroupID();
}

GroupCommand::~GroupCommand() {
    if (_manager != nullptr) {
        _manager->releaseGroupID(_renderQueueID);
    }
}

void GroupCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
    if (_manager != nullptr) {
        _manager->releaseGroupID(_renderQueueID);
        _renderQueueID = _manager->getGroupID();
    }
}

}  // namespace engine
