#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "datamodel/core/HashedSlots.h"
#include "datamodel/core/LumarekUniqueId.h"

namespace LumarekDataModel {

// An index of the ids of a list's elements that copies no id text: each entry points at an element's
// own id and keeps the hash that id's text had when it was indexed. The ids indexed must stay where
// they are while the index is asked. An element's id may change after it was indexed, which the
// index does not see: holds() compares with the ids as they are now, hashIndexed() tells only
// whether an id of that text's hash was indexed. A few ids are kept in a short list, so that the
// many small arrays of a project cost no table.
class ElementIdIndex {
public:
    // Indexes the elements' ids, each text once, with room for more to come.
    template <class P>
    void take(const std::vector<P>& elements, std::size_t moreToCome = 0)
    {
        reset(elements.size() + moreToCome);
        for (const P& element : elements) {
            insert(element->getId());
        }
    }
    // Empties the index, keeping room for the given number of ids.
    void reset(std::size_t ids = 0)
    {
        fewCount_ = 0;
        inTable_ = ids > few_.size();
        if (inTable_) {
            table_.reset(ids);
        } else {
            table_.clear();
        }
    }
    // Indexes the id unless an id indexed has its text now; whether it was added. The id is kept by
    // its place, not copied.
    bool insert(const LumarekUniqueId& id)
    {
        const std::size_t hash = hashOf(id);
        if (!inTable_) {
            if (findFew(hash, id) != nullptr) {
                return false;
            }
            if (fewCount_ < few_.size()) {
                few_[fewCount_++] = Entry{hash, &id};
                return true;
            }
            moveToTable();
        }
        bool added = false;
        table_.findOrAdd(hash, SameText{id}, [&]() {
            added = true;
            return &id;
        });
        return added;
    }
    // Whether an id indexed has the id's text now.
    bool holds(const LumarekUniqueId& id) const
    {
        const std::size_t hash = hashOf(id);
        return inTable_ ? table_.find(hash, SameText{id}) != nullptr : findFew(hash, id) != nullptr;
    }
    // Whether an id was indexed whose text then had the hash of this id's text.
    bool hashIndexed(const LumarekUniqueId& id) const
    {
        const std::size_t hash = hashOf(id);
        if (inTable_) {
            return table_.find(hash, [](const LumarekUniqueId*) { return true; }) != nullptr;
        }
        for (std::size_t i = 0; i < fewCount_; ++i) {
            if (few_[i].hash == hash) {
                return true;
            }
        }
        return false;
    }

private:
    struct Entry {
        std::size_t hash = 0;
        const LumarekUniqueId* id = nullptr;
    };

    static std::size_t hashOf(const LumarekUniqueId& id) { return std::hash<std::string_view>{}(id.toString()); }
    struct SameText {
        const LumarekUniqueId& id;
        bool operator()(const LumarekUniqueId* indexed) const { return *indexed == id; }
    };
    const LumarekUniqueId* findFew(std::size_t hash, const LumarekUniqueId& id) const
    {
        for (std::size_t i = 0; i < fewCount_; ++i) {
            if (few_[i].hash == hash && *few_[i].id == id) {
                return few_[i].id;
            }
        }
        return nullptr;
    }
    void moveToTable()
    {
        table_.reset(few_.size() * 2);
        for (std::size_t i = 0; i < fewCount_; ++i) {
            table_.add(few_[i].hash, few_[i].id);
        }
        fewCount_ = 0;
        inTable_ = true;
    }

    std::array<Entry, 8> few_{};
    std::size_t fewCount_ = 0;
    bool inTable_ = false;
    HashedSlots<const LumarekUniqueId*> table_;
};

} // namespace LumarekDataModel
