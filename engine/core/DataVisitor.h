#pragma once

namespace engine {

class __String;

/// Receives engine data objects by their concrete type, for code that walks them.
class DataVisitor {
public:
    virtual ~DataVisitor() = default;
    virtual void visit(const __String* value) = 0;
};

}  // namespace engine
