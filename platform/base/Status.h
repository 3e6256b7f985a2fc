#pragma once

#include <string>
#include <vector>

namespace Ks {

// Outcome of a host operation that reports into a caller-owned record instead of throwing.
// A status is ok until the first error is added; errors accumulate in the order reported.
class Status {
public:
    Status() = default;

    bool isOk() const { return errors_.empty(); }
    void addError(std::string message) { errors_.push_back(std::move(message)); }
    const std::vector<std::string>& errors() const { return errors_; }
    // All errors joined with "; ", empty when ok.
    std::string message() const;
    void clear() { errors_.clear(); }

private:
    std::vector<std::string> errors_;
};

} // namespace Ks
