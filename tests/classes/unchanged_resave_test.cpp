// A re-save of what was read or saved and not changed since: the containers tell the writer that
// the folder holds their entries, so it reads no object file, and whatever changed goes the way it
// always went.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ValueConversions.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/JsonText.h"
#include "ldm/ProjectLoading.h"
#include "support/ProjectFiles.h"
#include "tests/core/TempFolder.h"

using namespace LumarekDataModel;
using ProjectFiles::allMessages;
using ProjectFiles::parse;

namespace {

// The project writer, with the keys its members vouched for.
class MarkingWriter : public Ka::Ldm::JsonProjectWriter {
public:
    using JsonProjectWriter::JsonProjectWriter;
    void relationshipAsStored(const LumarekUniqueId& ownerId, const std::string& name, std::size_t entries) override
    {
        marked.insert(ownerId.toString() + "|" + toLowerCase(name));
        JsonProjectWriter::relationshipAsStored(ownerId, name, entries);
    }
    std::set<std::string> marked;
};

struct Saved {
    int code = 0;
    std::set<std::string> marked;
    std::vector<std::string> written;
};

Saved save(LumarekObject& root, const TempFolder& folder, std::uint32_t flags = 0)
{
    MessageLog log;
    MarkingWriter writer(folder.path(), eFilePerObject, flags);
    Saved saved;
    saved.code = writer.save(root, &log);
    saved.marked = writer.marked;
    saved.written = writer.writtenFiles();
    return saved;
}

std::unique_ptr<Project> load(const TempFolder& folder, const LumarekUniqueId& id)
{
    MessageLog log;
    auto project = std::make_unique<Project>();
    LoadContext context;
    EXPECT_EQ(Ka::Ldm::createLoadContext(folder.path(), eFilePerObject, context), 0);
    EXPECT_EQ(Ka::Ldm::readObject(context, *project, id, &log, LoadOptions()), 0) << allMessages(log);
    return project;
}

std::map<std::string, std::string> contentsOf(const TempFolder& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (entry.is_regular_file()) {
            files[entry.path().filename().string()] = folder.read(entry.path().filename().string());
        }
    }
    return files;
}

ProblemDefinitionStudySimulation& studyOf(Project& project)
{
    return dynamic_cast<ProblemDefinitionStudySimulation&>(*project.ProblemDefinitionStudies.elements.at(0));
}

Material& steelOf(Project& project) { return *studyOf(project).Materials.elements.at(0); }

// A study with two loads and a material whose physical record hangs on a pointer.
std::unique_ptr<Project> makeProject()
{
    auto project = std::make_unique<Project>();
    project->Name = "Bracket";
    auto study = std::make_shared<ProblemDefinitionStudySimulation>();
    project->ProblemDefinitionStudies.elements.push_back(study);
    auto force = std::make_shared<ForceLoad>();
    force->Name = "Pull";
    study->Loads.elements.push_back(force);
    auto pressure = std::make_shared<PressureLoad>();
    pressure->Name = "Inflation";
    study->Loads.elements.push_back(pressure);
    auto steel = std::make_shared<Material>();
    steel->Name = "Steel";
    steel->Physical.target = std::make_shared<MaterialPhysical>();
    study->Materials.elements.push_back(steel);
    return project;
}

struct StoredProject {
    TempFolder folder;
    LumarekUniqueId id;
    std::unique_ptr<Project> loaded;

    StoredProject()
    {
        std::unique_ptr<Project> made = makeProject();
        id = made->getId();
        EXPECT_EQ(save(*made, folder).code, 0);
        loaded = load(folder, id);
    }
    std::string loadsKey() { return studyOf(*loaded).getId().toString() + "|loads"; }
    std::string physicalKey() { return steelOf(*loaded).getId().toString() + "|physical"; }
};

} // namespace

TEST(UnchangedReSave, OnlyContainersUnchangedSinceTheyWereReadVouchForTheirEntries)
{
    struct Case {
        const char* name;
        std::function<void(Project&)> change;
        bool loadsAsStored;
        bool physicalAsStored;
        // An object given another id in place keeps its file: the folder cannot read back.
        bool readsBack = true;
    };
    const std::vector<Case> cases = {
        {"nothing changed", [](Project&) {}, true, true},
        {"a load added", [](Project& p) { ForceLoad extra; studyOf(p).Loads.add(extra); }, false, true},
        {"a load removed",
         [](Project& p) {
             auto& loads = studyOf(p).Loads;
             loads.remove(loads.elements.items().front()->getId(), LoadOptions());
         },
         false, true},
        {"a load given another id", [](Project& p) { studyOf(p).Loads.elements[0]->id = LumarekUniqueId(); }, false,
         true, false},
        {"a load replaced in place",
         [](Project& p) { studyOf(p).Loads.elements[1] = std::make_shared<PressureLoad>(); }, false, true},
        {"the loads reordered",
         [](Project& p) { std::swap(studyOf(p).Loads.elements[0], studyOf(p).Loads.elements[1]); }, false, true},
        {"the physical record replaced by assignment",
         [](Project& p) { steelOf(p).Physical.target = std::make_shared<MaterialPhysical>(); }, true, false},
        {"the physical record set anew",
         [](Project& p) { steelOf(p).Physical.setTarget(std::make_shared<MaterialPhysical>()); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredProject stored;
        c.change(*stored.loaded);
        const Saved saved = save(*stored.loaded, stored.folder);
        ASSERT_EQ(saved.code, 0);
        EXPECT_EQ(saved.marked.count(stored.loadsKey()), c.loadsAsStored ? 1u : 0u);
        EXPECT_EQ(saved.marked.count(stored.physicalKey()), c.physicalAsStored ? 1u : 0u);
        if (c.readsBack) {
            // What changed reads back as it is in memory.
            std::unique_ptr<Project> reread = load(stored.folder, stored.id);
            EXPECT_TRUE(reread->isEqual(*stored.loaded, false, false));
        }
    }
}

TEST(UnchangedReSave, AReSaveOfALoadedProjectReadsNoObjectFile)
{
    StoredProject stored;
    // Text that no parse takes: a re-save that read any of them would fail or write something.
    std::map<std::string, std::string> files = contentsOf(stored.folder);
    for (auto& file : files) {
        file.second = "not JSON {";
        stored.folder.write(file.first, file.second);
    }
    const Saved again = save(*stored.loaded, stored.folder);
    EXPECT_EQ(again.code, 0);
    EXPECT_TRUE(again.written.empty());
    EXPECT_EQ(contentsOf(stored.folder), files);
    EXPECT_EQ(again.marked.count(stored.loadsKey()), 1u);

    // So does the next one, after the save recorded the entries.
    const Saved third = save(*stored.loaded, stored.folder);
    EXPECT_EQ(third.code, 0);
    EXPECT_TRUE(third.written.empty());
    EXPECT_EQ(contentsOf(stored.folder), files);
}

TEST(UnchangedReSave, AReadThatDidNotTakeEveryStoredEntryVouchesForNothing)
{
    StoredProject stored;
    // The study's loads name the first load twice: the read drops the second.
    const std::string studyFile = studyOf(*stored.loaded).getId().toString() + ".json";
    Json::Value study = parse(stored.folder.read(studyFile));
    Json::Value& loads = study["data"][0u]["relationships"]["loads"]["data"];
    loads.append(Json::Value(loads[0u]));
    stored.folder.write(studyFile, Ka::Ldm::renderJson(study, 0));
    std::unique_ptr<Project> loaded = load(stored.folder, stored.id);
    ASSERT_EQ(studyOf(*loaded).Loads.elements.size(), 2u);

    const Saved saved = save(*loaded, stored.folder);
    ASSERT_EQ(saved.code, 0);
    EXPECT_EQ(saved.marked.count(studyOf(*loaded).getId().toString() + "|loads"), 0u);
    // The folder is brought to what the study holds, as before.
    const std::string besideFile = studyOf(*loaded).getId().toString() + ".relationships.json";
    EXPECT_EQ(std::count(saved.written.begin(), saved.written.end(), besideFile), 1);
}

TEST(UnchangedReSave, AProjectReadFromAnotherFolderVouchesForNothingThere)
{
    for (const std::uint32_t flags : {0u, static_cast<std::uint32_t>(eSaveCheckFolder)}) {
        StoredProject stored;
        TempFolder copy;
        for (const auto& file : contentsOf(stored.folder)) {
            copy.write(file.first, file.second);
        }
        const Saved saved = save(*stored.loaded, copy, flags);
        EXPECT_EQ(saved.code, 0);
        EXPECT_TRUE(saved.marked.empty()) << flags;
    }
}

TEST(UnchangedReSave, EntriesHandedToASaveThatFailedVouchForNothing)
{
    StoredProject stored;
    ProblemDefinitionStudySimulation& study = studyOf(*stored.loaded);
    const std::string besideFile = study.getId().toString() + ".relationships.json";
    ForceLoad extra;
    extra.Name = "Side pull";
    ASSERT_EQ(study.Loads.add(extra), 2);
    // The new load's file cannot be written while a folder has its name.
    const std::string loadFile = study.Loads.elements.items().back()->getId().toString() + ".json";
    std::filesystem::create_directory(stored.folder.file(loadFile));
    EXPECT_NE(save(*stored.loaded, stored.folder).code, 0);
    std::filesystem::remove(stored.folder.file(loadFile));

    // What a failed save was handed is not known to be in the folder: the writer compares again.
    const Saved again = save(*stored.loaded, stored.folder);
    EXPECT_EQ(again.marked.count(stored.loadsKey()), 0u);
    // Once a save has ended well, the entries it was handed count. The project itself changed, so
    // the save walks it rather than finding the folder as the last save left it.
    stored.loaded->setModified();
    const Saved third = save(*stored.loaded, stored.folder);
    EXPECT_EQ(third.marked.count(stored.loadsKey()), again.code == 0 ? 1u : 0u);
}
