#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "datamodel/core/HashedSlots.h"

namespace LumarekDataModel {

// Which texts a list holds, kept by their places in the list: the texts are not copied again.
class TextListIndex {
public:
    // Appends text to list unless the list holds it already; true when appended. A list changed
    // by other hands is indexed again.
    bool append(std::vector<std::string>& list, const std::string& text)
    {
        if (places_.size() != list.size()) {
            places_.reset(list.size());
            for (std::size_t i = 0; i < list.size(); ++i) {
                places_.add(std::hash<std::string>{}(list[i]), i + 1);
            }
        }
        bool appended = false;
        places_.findOrAdd(
            std::hash<std::string>{}(text), [&](std::size_t place) { return list[place - 1] == text; },
            [&]() {
                list.push_back(text);
                appended = true;
                return list.size();
            });
        return appended;
    }

private:
    // Places in the list counted from 1.
    HashedSlots<std::size_t> places_;
};

// The ids written into a single-file project, each once, in the order written; filled by the
// objects themselves.
class WrittenIds {
public:
    void add(const std::string& id) { index_.append(ids_, id); }
    const std::vector<std::string>& ids() const { return ids_; }

private:
    std::vector<std::string> ids_;
    // Whether ids_ holds an id, asked once per object.
    TextListIndex index_;
};

} // namespace LumarekDataModel
