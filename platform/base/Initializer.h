#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Ks {

// A start-up function that a module registers with the host while it is loaded. The host runs the
// registered functions when it chooses (runAll). An object registers itself on construction and
// withdraws on destruction, so a module's initializers go away when it is unloaded.
class Initializer
{
public:
    struct Entry
    {
        std::string name;
        bool early = false; // run before the ordinary initializers
    };

    Initializer(std::function<void()> function, std::string name, bool early);
    ~Initializer();
    Initializer(const Initializer&) = delete;
    Initializer& operator=(const Initializer&) = delete;

    const std::string& name() const { return name_; }
    bool early() const { return early_; }

    // Runs every registered function once, the early ones first, each group in registration order.
    static void runAll();
    static std::vector<Entry> registered();

private:
    std::function<void()> function_;
    std::string name_;
    bool early_;
    bool done_ = false;
};

} // namespace Ks
