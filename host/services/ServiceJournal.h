#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

/// One call a program made to a platform service, with its arguments as text.
struct ServiceCall {
    std::string name;
    std::vector<std::string> arguments;
};

/// What the program asked of the platform's services (leaderboard, sharing, links, the service
/// kit's plug-ins, the ad client), in the order asked, kept in memory so that tests can read it.
/// The services record presence in place of any key or identifier of their configuration: no
/// such value is ever written here. Main thread only.
class ServiceJournal {
public:
    /// The oldest calls are dropped beyond this many, so a long run stays small.
    static constexpr std::size_t kCapacity = 4096;

    static ServiceJournal& shared();

    void record(std::string name, std::vector<std::string> arguments = {});

    const std::vector<ServiceCall>& getCalls() const { return _calls; }
    /// The calls of that name, in order.
    std::vector<ServiceCall> callsNamed(const std::string& name) const;
    void clear() { _calls.clear(); }

private:
    ServiceJournal() = default;

    std::vector<ServiceCall> _calls;
};

}  // namespace host
