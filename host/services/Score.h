#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace host {

/// One score for the leaderboard of an identifier (its category).
class Score {
public:
    explicit Score(std::string category) : _category(std::move(category)) {}

    const std::string& getCategory() const { return _category; }
    std::int64_t getValue() const { return _value; }
    void setValue(std::int64_t value) { _value = value; }
    std::uint64_t getContext() const { return _context; }
    void setContext(std::uint64_t context) { _context = context; }

    /// Reports the score to the local leaderboard, which keeps the best value per category in
    /// the file at leaderboardStorePath(). Refused while the local player is not authenticated.
    /// completion (when set) hears on the main run loop's next turn: null, or the error text.
    void reportScoreWithCompletionHandler(std::function<void(const std::string* error)> completion);

private:
    std::string _category;
    std::int64_t _value = 0;
    std::uint64_t _context = 0;
};

}  // namespace host
