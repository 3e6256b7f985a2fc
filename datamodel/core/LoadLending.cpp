/*
 * Lets several threads read one load's JSON at once. ReadsAtOnce splits a count of entries into
 * contiguous shares, each with a context lent by LoadLending and a log that holds its messages
 * back. The lent contexts meet in LoadLending's atomics: the count of objects made and the table
 * of claimed entries. Call run first and keep only after it returned true, since keep is what
 * changes the lender and the caller's log.
 */
#include "datamodel/core/LoadLending.h"

#include <algorithm>

#include "datamodel/core/HashedSlots.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/SharedJson.h"
#include "datamodel/core/WorkerThreads.h"

namespace LumarekDataModel {

// The count starts from the lender's own, so the bound applies to the whole load and not to the
// lent part alone.
LoadLending::LoadLending(LoadContext& lender)
    : lender_(lender), bound_(lender.madeBound()), made_(lender.made_), claimed_(HashedSlots<const Json::Value*>::capacityFor(lender.jsonCache.size()))
{
}

bool LoadLending::claim(const Json::Value& entry)
{
    // Masking replaces a modulo, which needs a power-of-two size. With 8 slots, hash 15 starts at
    // slot 7 and the next probe wraps to 0. The loop ends because the table has a free slot for
    // every cache entry.
    const std::size_t mask = claimed_.size() - 1;
    for (std::size_t at = LoadContext::SharedEntries::hashOf(&entry) & mask;; at = (at + 1) & mask) {
        const Json::Value* held = claimed_[at].load(std::memory_order_relaxed);
        if (held == nullptr && claimed_[at].compare_exchange_strong(held, &entry, std::memory_order_relaxed)) {
            return true;
        }
        // A failed exchange has put the winner's pointer into held, so this also catches another
        // thread claiming the same entry just after the load.
        if (held == &entry) {
            return false;
        }
    }
}

LoadContext LoadLending::lend()
{
    LoadContext lent(lender_.folder, lender_.storageMode);
    lent.converted = lender_.converted;
    lent.loadPath = lender_.loadPath;
    // Inside the lender's read: the lent reads never start the count afresh.
    lent.readNesting_ = std::max<std::size_t>(1, lender_.readNesting_);
    // A plain pointer: the lent context must not outlive this object.
    lent.lending_ = this;
    return lent;
}

void LoadLending::giveBackCount()
{
    // Assigned, not added, as made_ already includes the lender's starting count.
    lender_.made_ = made_.load();
    lender_.overBudget_ = overBudget_.load();
}

const Json::Value* LoadLending::find(const std::string& id) const { return lender_.shortcuts_.findIndexed(id); }

bool LoadLending::findShared(const Json::Value& entry, const void* keeper, std::shared_ptr<SharedJson>& value) const
{
    return lender_.shared_.findLive(entry, keeper, value);
}

void LoadLending::countMade(std::size_t count)
{
    const std::size_t made = made_.fetch_add(count, std::memory_order_relaxed) + count;
    // Both limits must be passed, so a small bound alone does not stop a small load.
    if (made > LoadContext::kMadeAnyway && made > bound_) {
        overBudget_.store(true, std::memory_order_relaxed);
    }
}

void LoadLending::countOf(LoadContext& lent)
{
    // Zeroed after telling, so a second call adds nothing twice.
    countMade(lent.made_);
    lent.made_ = 0;
}

void LoadLending::takeShares(LoadContext& lent) { lender_.shared_.adopt(lent.shared_); }

namespace {

// Shares of at least this many entries: fewer would cost more in threads than they save.
constexpr std::size_t kEntriesPerShare = 1024;
constexpr std::size_t kMostShares = 8;

std::atomic<std::size_t> gKept{0};

} // namespace

std::size_t ReadsAtOnce::keptSoFar() { return gKept.load(); }

ReadsAtOnce::ReadsAtOnce(LoadContext& context, std::size_t count, MessageLog* messages)
    : count_(count), messages_(messages)
{
    // For example, 4096 entries give at most 4 shares, and 100000 at most 8.
    const std::size_t shares = std::min({kMostShares, WorkerThreads::hardware(), count / kEntriesPerShare});
    if (count < kFrom || shares < 2 || !context.canLend() || (messages != nullptr && messages->listener)) {
        return;
    }
    lending_ = std::make_unique<LoadLending>(context);
    for (std::size_t i = 0; i < shares; ++i) {
        auto share = std::make_unique<Share>(Share{lending_->lend(), MessageLog(), {}});
        // The listener keeps the heap address, which stays valid when the unique_ptr moves into
        // the vector.
        Share* heard = share.get();
        share->log.listener = [heard](const LumarekMessage& message) { heard->heard.push_back(message); };
        shares_.push_back(std::move(share));
    }
}

bool ReadsAtOnce::run(const std::function<int(std::size_t, LoadContext&, MessageLog*)>& readOne)
{
    if (!taken()) {
        return false;
    }
    std::atomic<bool> failed{false};
    const std::size_t shares = shares_.size();
    runShares(shares, [&](std::size_t k) {
        Share& share = *shares_[k];
        MessageLog* log = messages_ != nullptr ? &share.log : nullptr;
        // Neighbouring shares meet without gap or overlap: 4099 entries in 4 shares split at 1024,
        // 2049 and 3074.
        const std::size_t first = count_ * k / shares;
        const std::size_t last = count_ * (k + 1) / shares;
        try {
            for (std::size_t i = first; i < last && !failed.load(std::memory_order_relaxed); ++i) {
                if (getMessageSeverity(readOne(i, share.context, log)) == eError) {
                    failed = true;
                }
            }
        } catch (...) {
            // Read again one by one, which lets it out where the caller sees it.
            failed = true;
        }
    });
    // The remaining counts must be in before the budget is judged below.
    for (const auto& share : shares_) {
        lending_->countOf(share->context);
    }
    return !failed && !lending_->isOverBudget();
}

void ReadsAtOnce::keep()
{
    if (!taken()) {
        return;
    }
    for (const auto& share : shares_) {
        lending_->takeShares(share->context);
    }
    lending_->giveBackCount();
    ++gKept;
    if (messages_ == nullptr) {
        return;
    }
    // Shares cover ascending ranges, so going through them in order gives the entries' order.
    for (const auto& share : shares_) {
        for (LumarekMessage& message : share->heard) {
            messages_->addMessage(message.code, message.text.c_str(),
                                  ObjectRef{std::move(message.objectId), std::move(message.typeName)});
        }
        share->heard.clear();
    }
}

} // namespace LumarekDataModel
