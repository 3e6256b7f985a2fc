#include "ldm/writer/WriterRecords.h"

#include <algorithm>
#include <functional>

namespace Ka::Ldm::JsonWriting {

ObjectExtras& PendingObject::madeExtras()
{
    if (extras == nullptr) {
        extras = std::make_unique<ObjectExtras>();
    }
    return *extras;
}

PendingRelationship& Record::relationship(const std::string* key)
{
    // Keys mostly come in order: the place is then at the end.
    auto place = relationships.end();
    if (!relationships.empty() && !(*relationships.back().first < *key)) {
        place = std::lower_bound(relationships.begin(), relationships.end(), *key,
                                 [](const auto& member, const std::string& wanted) { return *member.first < wanted; });
    }
    if (place != relationships.end() && place->first == key) {
        return place->second;
    }
    return relationships.insert(place, {key, PendingRelationship{}})->second;
}

const PendingRelationship* Record::findRelationship(const std::string& key) const
{
    const auto place = std::lower_bound(relationships.begin(), relationships.end(), key,
                                        [](const auto& member, const std::string& wanted) { return *member.first < wanted; });
    return place != relationships.end() && *place->first == key ? &place->second : nullptr;
}

Record* Records::find(const std::string& id) const
{
    return index_.find(std::hash<std::string>{}(id), [&id](const Record* record) { return record->id == id; });
}

Record& Records::get(const std::string& id)
{
    const std::size_t hash = std::hash<std::string>{}(id);
    return *index_.findOrAdd(hash, [&id](const Record* record) { return record->id == id; }, [&]() {
        if (size_ == blocks_.size() * kBlock) {
            blocks_.push_back(std::make_unique<Record[]>(kBlock));
        }
        Record& record = blocks_[size_ / kBlock][size_ % kBlock];
        ++size_;
        record.id = id;
        return &record;
    });
}

Records::Records(Records&& other) noexcept
    : blocks_(std::move(other.blocks_)), size_(std::exchange(other.size_, 0)), index_(std::move(other.index_))
{
    other.blocks_.clear();
    other.index_.clear();
}

void Records::clear()
{
    blocks_.clear();
    size_ = 0;
    index_.clear();
}

Record& RecentCalls::recordOf(Records& records, const std::string& id)
{
    for (Record* recent : recentRecords_) {
        if (recent != nullptr && recent->id == id) {
            return *recent;
        }
    }
    Record& record = records.get(id);
    recentRecords_[nextRecent_] = &record;
    nextRecent_ = (nextRecent_ + 1) % recentRecords_.size();
    return record;
}

Record& RecentCalls::pending(Records& records, const std::string& id)
{
    if (lastPending_ == nullptr || lastPending_->id != id) {
        lastPending_ = &recordOf(records, id);
        lastPending_->hasObject = true;
    }
    return *lastPending_;
}

bool RecentCalls::isSkipped(const std::string& id)
{
    if (lastSkipped_ != nullptr && *lastSkipped_ == id) {
        return true;
    }
    for (std::string& skipped : recentSkips_) {
        if (skipped == id && !skipped.empty()) {
            lastSkipped_ = &skipped;
            return true;
        }
    }
    return false;
}

void RecentCalls::skip(const std::string& id)
{
    std::string& slot = recentSkips_[nextSkip_];
    nextSkip_ = (nextSkip_ + 1) % recentSkips_.size();
    slot = id;
    lastSkipped_ = &slot;
}

void RecentCalls::unskip(const std::string& id)
{
    for (std::string& skipped : recentSkips_) {
        if (skipped == id) {
            skipped.clear();
        }
    }
    lastSkipped_ = nullptr;
}

const std::string& RecentCalls::internTypeName(std::unordered_set<std::string>& typeNames, const std::string& typeName)
{
    if (lastTypeName_ == nullptr || *lastTypeName_ != typeName) {
        lastTypeName_ = &*typeNames.insert(typeName).first;
    }
    return *lastTypeName_;
}

void RecentCalls::forgetRecords()
{
    recentRecords_.fill(nullptr);
    lastPending_ = nullptr;
    lastRelationship_ = nullptr;
    lastRelationshipOwner_ = nullptr;
}

void RecentCalls::forgetSave()
{
    for (std::string& skipped : recentSkips_) {
        skipped.clear();
    }
    lastSkipped_ = nullptr;
    lastTypeName_ = nullptr;
}

} // namespace Ka::Ldm::JsonWriting
