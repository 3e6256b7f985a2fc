#pragma once

#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "ldm/writer/WriterRecords.h"

namespace Ka::Ldm::JsonWriting {

// One key of an object's relationships as written: what the folder or the object kept, or the
// entries received in this save.
struct RelationshipMember {
    Json::Value kept;
    const PendingRelationship* received = nullptr;
};

// The keys of an object's relationships in key order; most objects have a few keys, laid out once.
class Relationships {
public:
    using Member = std::pair<std::string, RelationshipMember>;
    RelationshipMember& operator[](const std::string& key);
    void erase(const std::string& key);
    bool empty() const { return members_.empty(); }
    std::vector<Member>::const_iterator begin() const { return members_.begin(); }
    std::vector<Member>::const_iterator end() const { return members_.end(); }

private:
    std::vector<Member>::iterator lowerBound(const std::string& key);
    std::vector<Member> members_;
};

// What an object's relationships are laid out from: the merge with what was kept, or what it
// received alone.
struct RelationshipsView {
    const Relationships* merged = nullptr;
    const Record* received = nullptr;
    bool empty() const;
};

const Json::Value& nullJson();
// The string member of a JSON object; empty when there is none.
std::string stringMember(const Json::Value& object, const char* key);

// The relationships as one JSON value, for comparing them with what the folder holds.
Json::Value toJson(const Relationships& relationships, const RelationshipEntries& entries);
// Whether the held member is exactly {"data": what was received}.
bool isSameAsReceived(const Json::Value& heldMember, const PendingRelationship& received,
                      const RelationshipEntries& entries);

// Each id the relationships name.
template <class Visit>
void forEachNamedId(const RelationshipsView& relationships, const RelationshipEntries& entries, Visit&& visit)
{
    const auto visitReceived = [&](const PendingRelationship& received) {
        if (!received.isArray && received.size != 0) {
            visit(entries.idOf(entries.entries[received.last]));
            return;
        }
        for (auto i = received.first; received.size != 0 && i != kNoEntry; i = entries.entries[i].next) {
            visit(entries.idOf(entries.entries[i]));
        }
    };
    if (relationships.received != nullptr) {
        for (const auto& member : relationships.received->relationships) {
            visitReceived(member.second);
        }
        return;
    }
    if (relationships.merged == nullptr) {
        return;
    }
    for (const auto& member : *relationships.merged) {
        if (member.second.received != nullptr) {
            visitReceived(*member.second.received);
            continue;
        }
        const Json::Value& data = member.second.kept.isObject() ? member.second.kept["data"] : nullJson();
        if (data.isArray()) {
            for (const Json::Value& entry : data) {
                visit(stringMember(entry, "id"));
            }
        } else if (data.isObject()) {
            visit(stringMember(data, "id"));
        }
    }
}

} // namespace Ka::Ldm::JsonWriting
