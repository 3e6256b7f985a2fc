#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LumarekMessage.h"
#include "datamodel/core/MessageLog.h"

namespace LumarekDataModel {

class SharedJson;

// What several threads reading at once through contexts lent from one context share: its cache,
// complete and left unchanged while they read, the count of objects made, and which entries a lent
// context shares, each claimed by one only. The lender itself is not used while the lent contexts
// are.
class LoadLending {
public:
    explicit LoadLending(LoadContext& lender);
    LoadLending(const LoadLending&) = delete;
    LoadLending& operator=(const LoadLending&) = delete;

    // A context for one thread: the lender's folder, mode, converted flag and load path, and no
    // cache of its own.
    LoadContext lend();
    // Hands the count of objects made back to the lender, as if it had made them itself.
    void giveBackCount();

    // Tells the lender's count what the lent context counted and not told yet.
    void countOf(LoadContext& lent);
    // Gives the lent context's shares to the lender, which hands them over when it goes.
    void takeShares(LoadContext& lent);

    // For the lent contexts.
    const Json::Value* find(const std::string& id) const;
    // Whether the lender shares the entry already, and if so what the keeper gets.
    bool findShared(const Json::Value& entry, const void* keeper, std::shared_ptr<SharedJson>& value) const;
    // True for the first lent context to claim an entry for a share of its own, false after.
    bool claim(const Json::Value& entry);
    void countMade(std::size_t count);
    bool isOverBudget() const { return overBudget_.load(std::memory_order_relaxed); }
    std::size_t madeBound() const { return bound_; }

private:
    LoadContext& lender_;
    const std::size_t bound_;
    std::atomic<std::size_t> made_;
    std::atomic<bool> overBudget_{false};
    // The entries claimed, in an open table of room for every entry of the cache: the cache
    // does not grow while lent.
    std::vector<std::atomic<const Json::Value*>> claimed_;
};

// The reads of a large array's entries, run in shares on several threads through lent contexts
// when the load allows it, each share in the entries' order. What they report is filed in the
// caller's log in the entries' order once the reads are kept; dropped reads leave the context and
// the log as they were, for the entries to be read one by one instead.
class ReadsAtOnce {
public:
    // Entries from which reading them at once pays.
    static constexpr std::size_t kFrom = 4096;

    // Taken only for count entries of at least kFrom, a context that can lend and a log (if any)
    // without a listener, which would hear the messages late.
    ReadsAtOnce(LoadContext& context, std::size_t count, MessageLog* messages);
    ReadsAtOnce(const ReadsAtOnce&) = delete;
    ReadsAtOnce& operator=(const ReadsAtOnce&) = delete;

    bool taken() const { return lending_ != nullptr; }
    // The threads that read at once.
    std::size_t shares() const { return shares_.size(); }
    // How many reads at once this process kept so far, for diagnostics.
    static std::size_t keptSoFar();
    // Reads every entry: readOne(i, context, log) reads entry i and gives its code. True when
    // every entry was read, none with an error, nothing thrown and the bound on objects kept.
    bool run(const std::function<int(std::size_t, LoadContext&, MessageLog*)>& readOne);
    // Gives the context what the reads shared and counted, and files their messages in the
    // caller's log.
    void keep();

private:
    struct Share {
        LoadContext context;
        MessageLog log;
        std::vector<LumarekMessage> heard;
    };
    std::size_t count_;
    MessageLog* messages_;
    std::unique_ptr<LoadLending> lending_;
    std::vector<std::unique_ptr<Share>> shares_;
};

} // namespace LumarekDataModel
