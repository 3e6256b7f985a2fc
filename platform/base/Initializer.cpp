#include "platform/base/Initializer.h"

#include <algorithm>
#include <mutex>

namespace Ks {

namespace {

struct Registry
{
    std::mutex mutex;
    std::vector<Initializer*> entries;
};

// Made on first use and outliving static destruction, since whatever runs at exit (the manager,
// test fixtures) may still use it; freed when the last initializer leaves, so that a library
// unloaded with dlclose leaves no block behind that nothing points to any more.
Registry* gRegistry = nullptr;
std::mutex gRegistryCreation; // constant-initialized: usable from static initialization

Registry& registry()
{
    std::lock_guard<std::mutex> lock(gRegistryCreation);
    if (gRegistry == nullptr) {
        gRegistry = new Registry();
    }
    return *gRegistry;
}

} // namespace

Initializer::Initializer(std::function<void()> function, std::string name, bool early)
    : function_(std::move(function)), name_(std::move(name)), early_(early)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.entries.push_back(this);
}

Initializer::~Initializer()
{
    Registry& r = registry();
    bool empty = false;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        r.entries.erase(std::remove(r.entries.begin(), r.entries.end(), this), r.entries.end());
        empty = r.entries.empty();
    }
    // Initializers are static objects: the last one leaves while the program or library unloads.
    if (empty) {
        std::lock_guard<std::mutex> lock(gRegistryCreation);
        delete gRegistry;
        gRegistry = nullptr;
    }
}

void Initializer::runAll()
{
    // The functions run outside the lock (they may register or load further modules), so each one
    // is copied out and marked done first.
    std::vector<std::function<void()>> pending;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (bool earlyPass : {true, false}) {
            for (Initializer* entry : r.entries) {
                if (entry->early_ == earlyPass && !entry->done_) {
                    entry->done_ = true;
                    pending.push_back(entry->function_);
                }
            }
        }
    }
    for (const auto& function : pending) {
        if (function) {
            function();
        }
    }
}

std::vector<Initializer::Entry> Initializer::registered()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<Entry> result;
    for (const Initializer* entry : r.entries) {
        result.push_back(Entry{entry->name_, entry->early_});
    }
    return result;
}

} // namespace Ks
