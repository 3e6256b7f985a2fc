#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace Ks {

// The host's MD5 facility: build empty, update with bytes, finalize, read the lower-case hex digest.
class MD5 {
public:
    MD5();
    explicit MD5(const std::string& bytes);
    ~MD5();
    MD5(const MD5&) = delete;
    MD5& operator=(const MD5&) = delete;

    void update(const void* data, std::size_t size);
    void update(const std::string& bytes) { update(bytes.data(), bytes.size()); }
    void finalize();
    // 32 lower-case hex digits; empty until finalize() has run.
    std::string hexdigest() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace Ks
