#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "datamodel/classes/ApplicationData.h"
#include "datamodel/classes/ApplicationDataItem.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "support/PersistenceFixtures.h"
#include "tests/core/TempFolder.h"

// Loads of a folder holding many object files: the files are read and parsed ahead on several
// threads, and the load must find exactly what reading each file as it is asked for finds.
namespace {

using namespace LumarekDataModel;
namespace fs = std::filesystem;

struct SavedItems {
    std::string rootId;
    std::vector<std::string> itemIds;
};

SavedItems saveItems(const TempFolder& folder, int count)
{
    ApplicationData root;
    root.setName("Annotations");
    for (int i = 0; i < count; ++i) {
        ApplicationDataItem item;
        item.setName("Item" + std::to_string(i));
        item.setValue(LumarekJson(Json::Value(i)));
        root.Data.add(item);
    }
    MessageLog log;
    Ka::Ldm::JsonProjectWriter writer(folder.path(), eFilePerObject, 0);
    EXPECT_EQ(writer.save(root, &log), eOk);
    SavedItems saved{root.getId().toString(), {}};
    for (const auto& item : root.Data.elements) {
        saved.itemIds.push_back(item->getId().toString());
    }
    return saved;
}

// What the context's look-up of the id gives: its code and, when found, the JSON.
std::pair<int, Json::Value> lookUp(LoadContext& context, const std::string& id)
{
    LumarekUniqueId lookup = LumarekUniqueId::Undefined();
    lookup.assign(id);
    LumarekJson found;
    const int code = context.getObjectJson(lookup, found);
    return {code, code == eOk ? *found.getValue() : Json::Value()};
}

struct Fault {
    const char* name;
    std::function<void(const TempFolder&, const std::string& id)> apply;
};

void replaceWithFolder(const TempFolder& folder, const std::string& name)
{
    fs::remove(folder.file(name));
    fs::create_directory(folder.file(name));
}

const std::vector<Fault>& faults()
{
    static const std::vector<Fault> all{
        {"object file does not parse", [](const TempFolder& f, const std::string& id) { f.write(id + ".json", "{\"data\": ["); }},
        {"object file holds no object", [](const TempFolder& f, const std::string& id) { f.write(id + ".json", "{\"data\": []}"); }},
        {"object file is not an object", [](const TempFolder& f, const std::string& id) { f.write(id + ".json", "[1, 2]"); }},
        {"object file is a folder", [](const TempFolder& f, const std::string& id) { replaceWithFolder(f, id + ".json"); }},
        {"object file is a link out of the folder",
         [](const TempFolder& f, const std::string& id) {
             static const TempFolder outside;
             const std::string target = outside.write("elsewhere.json", f.read(id + ".json"));
             fs::remove(f.file(id + ".json"));
             fs::create_symlink(target, f.file(id + ".json"));
         }},
        {"relationships file does not parse",
         [](const TempFolder& f, const std::string& id) { f.write(id + ".relationships.json", "{\"relationships\": "); }},
        {"relationships are not an object",
         [](const TempFolder& f, const std::string& id) { f.write(id + ".relationships.json", "{\"relationships\": 5}"); }},
        {"relationships file is a folder",
         [](const TempFolder& f, const std::string& id) { replaceWithFolder(f, id + ".relationships.json"); }},
        {"relationships file adds a member",
         [](const TempFolder& f, const std::string& id) {
             f.write(id + ".relationships.json", "{\"relationships\": {\"extra\": {\"data\": []}}}");
         }},
    };
    return all;
}

struct Loaded {
    int code = 0;
    std::size_t items = 0;
    std::vector<std::string> texts;
};

Loaded load(LoadContext& context, const std::string& rootId)
{
    ApplicationData root;
    LumarekUniqueId id = LumarekUniqueId::Undefined();
    id.assign(rootId);
    MessageLog log;
    Loaded loaded;
    loaded.code = Ka::Ldm::readObject(context, root, id, &log, LoadOptions());
    loaded.items = root.Data.elements.size();
    loaded.texts = PersistenceFixtures::messageTexts(log);
    return loaded;
}

// A copy of the files an object's id names, put back over whatever a fault left there.
class KeptFiles {
public:
    KeptFiles(const TempFolder& folder, const std::string& id) : folder_(folder), id_(id)
    {
        for (const std::string& name : names()) {
            kept_.emplace_back(folder.exists(name), folder.exists(name) ? folder.read(name) : std::string());
        }
    }
    void restore() const
    {
        for (std::size_t i = 0; i < names().size(); ++i) {
            fs::remove_all(folder_.file(names()[i]));
            if (kept_[i].first) {
                folder_.write(names()[i], kept_[i].second);
            }
        }
    }

private:
    std::vector<std::string> names() const { return {id_ + ".json", id_ + ".relationships.json"}; }
    const TempFolder& folder_;
    std::string id_;
    std::vector<std::pair<bool, std::string>> kept_;
};

constexpr int kItems = 900;

// Each fault in the files of the item read last, which the threads reading ahead have mostly
// read by the time the load asks for it: the load answers as one reading each file when asked.
TEST(ReadAhead, AFaultReadAheadAnswersAsReadingTheFileWhenAskedDoes)
{
    TempFolder folder;
    const SavedItems saved = saveItems(folder, kItems);
    ASSERT_EQ(saved.itemIds.size(), static_cast<std::size_t>(kItems));
    const std::string last = saved.itemIds.back();
    const KeptFiles kept(folder, last);
    for (const Fault& fault : faults()) {
        fault.apply(folder, last);
        LoadContext ahead(folder.path(), eFilePerObject);
        const Loaded read = load(ahead, saved.rootId);
        // A context that already holds an entry reads each file as it is asked for.
        LoadContext asked(folder.path(), eFilePerObject);
        asked.jsonCache["ffffffff-ffff-4fff-8fff-ffffffffffff"] = Json::Value();
        const Loaded reference = load(asked, saved.rootId);
        EXPECT_EQ(read.code, reference.code) << fault.name;
        EXPECT_EQ(read.items, reference.items) << fault.name;
        EXPECT_EQ(read.texts, reference.texts) << fault.name;
        for (const std::string& id : {last, saved.itemIds.front(), saved.rootId}) {
            EXPECT_EQ(lookUp(ahead, id), lookUp(asked, id)) << fault.name << " " << id;
        }
        kept.restore();
    }
    LoadContext whole(folder.path(), eFilePerObject);
    const Loaded restored = load(whole, saved.rootId);
    EXPECT_EQ(restored.code, eOk);
    EXPECT_EQ(restored.items, static_cast<std::size_t>(kItems));
}

// Faults spread over the folder and files no object names: after the load, every look-up
// through its context finds what a fresh context finds.
TEST(ReadAhead, LookUpsAfterTheLoadFindWhatAFreshContextFinds)
{
    TempFolder folder;
    const SavedItems saved = saveItems(folder, kItems);
    ASSERT_EQ(saved.itemIds.size(), static_cast<std::size_t>(kItems));
    // Faults spread over the folder, some at its first and last names.
    std::vector<std::string> sorted = saved.itemIds;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> faulty;
    for (std::size_t i = 0; i < faults().size(); ++i) {
        const std::size_t place = i == 0 ? 0 : i == 1 ? sorted.size() - 1 : i * sorted.size() / faults().size();
        faulty.push_back(sorted[place]);
        faults()[i].apply(folder, sorted[place]);
    }
    // Files no object names: one of a valid id, one whose name is no id.
    const std::string orphan = "0000aaaa-0000-4000-8000-00000000abcd";
    folder.write(orphan + ".json",
                 "{\"data\": [{\"id\": \"" + orphan + "\", \"type\": \"ApplicationDataItem\", \"attributes\": {}}]}");
    folder.write("not an id.json", "{\"data\": [{}]}");

    LoadContext ahead(folder.path(), eFilePerObject);
    const Loaded read = load(ahead, saved.rootId);

    // A context that already holds an entry reads each file as it is asked for.
    LoadContext asked(folder.path(), eFilePerObject);
    asked.jsonCache["ffffffff-ffff-4fff-8fff-ffffffffffff"] = Json::Value();
    const Loaded reference = load(asked, saved.rootId);
    EXPECT_EQ(read.code, reference.code);
    EXPECT_EQ(read.items, reference.items);
    EXPECT_EQ(read.texts, reference.texts);
    EXPECT_LT(read.items, static_cast<std::size_t>(kItems));

    std::vector<std::string> ids = saved.itemIds;
    ids.insert(ids.end(), {saved.rootId, orphan, "not an id", "0000aaaa-0000-4000-8000-0000000fffff"});
    LoadContext fresh(folder.path(), eFilePerObject);
    for (const std::string& id : ids) {
        EXPECT_EQ(lookUp(ahead, id), lookUp(fresh, id)) << id;
    }
    for (std::size_t i = 0; i < faulty.size(); ++i) {
        EXPECT_EQ(lookUp(ahead, faulty[i]), lookUp(fresh, faulty[i])) << faults()[i].name;
    }

    // The context's copies and moves free what was read ahead once each.
    LoadContext copy(ahead);
    LoadContext moved(std::move(ahead));
    EXPECT_EQ(lookUp(moved, saved.itemIds[1]), lookUp(copy, saved.itemIds[1]));
}

// A folder too small to be worth threads, and one that holds many files but is read a second time
// through the same context: both find what they found before.
TEST(ReadAhead, SmallFoldersAndSecondReadsFindTheSame)
{
    for (const int items : {10, 700}) {
        TempFolder folder;
        const SavedItems saved = saveItems(folder, items);
        LoadContext context(folder.path(), eFilePerObject);
        const Loaded first = load(context, saved.rootId);
        EXPECT_EQ(first.code, eOk);
        EXPECT_EQ(first.items, static_cast<std::size_t>(items));
        EXPECT_TRUE(first.texts.empty());
        const Loaded second = load(context, saved.rootId);
        EXPECT_EQ(second.code, eOk);
        EXPECT_EQ(second.items, static_cast<std::size_t>(items));
    }
}

} // namespace
