#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "datamodel/core/LoadOptions.h"

namespace LumarekDataModel {

class LumarekObject;

// The removals a save met while its objects wrote themselves. Their files are deleted only once
// the save has written everything else: until then the owners' files on disk still name them. A
// save that fails hands each removal back to its container, so the next save works it off.
class PendingRemovals {
public:
    // keptIds: what the container's remaining elements reach; reachedFromRoots: what the save's
    // roots reach (null when the save names no roots); both keep their files. giveBack puts the
    // removal back where it came from.
    void add(std::shared_ptr<LumarekObject> removed, const LoadOptions& options, std::unordered_set<std::string> keptIds,
             std::shared_ptr<const std::unordered_set<std::string>> reachedFromRoots, std::function<void()> giveBack);
    // Deletes the files of every removal inside the folder, then forgets them. A removal a file of
    // which could not be deleted goes back to its container, for the next save to try again; the
    // files that stayed are returned (path, errno).
    std::vector<std::pair<std::string, int>> deleteFiles(const std::string& folder);
    // The save failed: every removal goes back to its container, no file is deleted.
    void giveBack();
    bool empty() const { return entries_.empty(); }

    // The objects the save starts from, when the writer names them. An object taken out of one
    // container may still be held by another (a material of two studies): files of ids that the
    // roots still reach are not deleted. None: each container judges by its own elements alone.
    void addRoot(LumarekObject* root) { roots_.push_back(root); }
    const std::vector<LumarekObject*>& roots() const { return roots_; }
    void forgetRoots() { roots_.clear(); }
    // What the roots named so far reach, walked once per number of roots; null when there are none.
    std::shared_ptr<const std::unordered_set<std::string>> reachedFromRoots();

private:
    struct Entry {
        std::shared_ptr<LumarekObject> removed;
        LoadOptions options;
        std::unordered_set<std::string> keptIds;
        std::shared_ptr<const std::unordered_set<std::string>> reachedFromRoots;
        std::function<void()> giveBack;
    };
    std::vector<Entry> entries_;
    std::vector<LumarekObject*> roots_;
    std::size_t rootsWalked_ = 0;
    std::shared_ptr<const std::unordered_set<std::string>> reached_;
};

} // namespace LumarekDataModel
