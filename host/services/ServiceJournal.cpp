/*
 * Keeps one function-local list of service calls: record appends to it, and callsNamed copies out
 * the matching calls in the order they were recorded.
 */
#include "host/services/ServiceJournal.h"

#include <utility>

namespace host {

ServiceJournal& ServiceJournal::shared() {
    static ServiceJournal journal;
    return journal;
}

void ServiceJournal::record(std::string name, std::vector<std::string> arguments) {
    if (_calls.size() >= kCapacity) {
        // At capacity the oldest half goes in one erase, so 4096 calls shrink to 2048 before the
        // new one is added.
        _calls.erase(_calls.begin(), _calls.begin() + kCapacity / 2);
    }
    _calls.push_back(ServiceCall{std::move(name), std::move(arguments)});
}

std::vector<ServiceCall> ServiceJournal::callsNamed(const std::string& name) const {
    std::vector<ServiceCall> found;
    for (const ServiceCall& call : _calls) {
        if (call.name == name) {
            found.push_back(call);
        }
    }
    return found;
}

}  // namespace host
