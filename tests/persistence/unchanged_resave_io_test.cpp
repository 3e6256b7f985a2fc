// What a re-save with nothing changed costs the disk, in both storage modes: nothing written and no
// owner's file read, while a folder the save cannot vouch for (a file changed or removed by someone
// else, another folder, something changed in memory) is written as before.
#include <gtest/gtest.h>
#include <json/value.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageLog.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/JsonText.h"
#include "ldm/ProjectLoading.h"
#include "platform/os/FileFaults.h"
#include "support/PersistenceFixtures.h"
#include "tests/core/TempFolder.h"

namespace {

namespace fs = std::filesystem;
namespace Faults = Ks::OS::FileFaults;
using namespace LumarekDataModel;
using PersistenceFixtures::FaultsOff;
using PersistenceFixtures::parseJson;

// A study with loads (whose direction is an embedded member), a material whose parts hang on
// pointers, and pointers left empty.
std::unique_ptr<Project> makeProject()
{
    // Pull0, Pull1 and Pull2 stand at indexes 0 to 2 of the one study, and the tests below count
    // on that: swapping 0 and 2 reverses the list, and one more load makes four.
    auto project = std::make_unique<Project>();
    project->Name = "Bracket";
    auto study = std::make_shared<ProblemDefinitionStudySimulation>();
    project->ProblemDefinitionStudies.elements.push_back(study);
    for (int i = 0; i < 3; ++i) {
        auto force = std::make_shared<ForceLoad>();
        force->Name = "Pull" + std::to_string(i);
        force->DirectionUnitVector.Z = -1.0;
        study->Loads.elements.push_back(force);
    }
    auto steel = std::make_shared<Material>();
    steel->Name = "Steel";
    steel->Physical.target = std::make_shared<MaterialPhysical>();
    steel->Mechanical.Behavior.target = std::make_shared<MaterialMechanicalBehaviorIsotropic>();
    study->Materials.elements.push_back(steel);
    return project;
}

// Gives a reference into the project, good for as long as the project holds that study. at(0)
// throws when there is no study, and the cast throws std::bad_cast when the first one is of
// another class. A study pushed later goes behind it.
ProblemDefinitionStudySimulation& studyOf(Project& project)
{
    return dynamic_cast<ProblemDefinitionStudySimulation&>(*project.ProblemDefinitionStudies.elements.at(0));
}

// Makes a new writer and log for each save, so nothing kept inside a writer carries over. What
// lets a second save leave the disk alone must therefore come from the objects, the folder or
// state held outside the writer.
int save(LumarekObject& root, const std::string& folder, EStorageMode mode)
{
    MessageLog log;
    Ka::Ldm::JsonProjectWriter writer(folder, mode, 0);
    return writer.save(root, &log);
}

// The operations of a save that change the disk, the folder's creation left out (it is asked for
// every time and changes nothing when the folder is there).
std::vector<Faults::OperationRecord> savedWatched(LumarekObject& root, const std::string& folder, EStorageMode mode,
                                                  int& code)
{
    FaultsOff off;
    Faults::watch();
    // The result goes out through the parameter because the return value is taken by the records.
    // Callers check both, since a save that failed early could also leave few changes.
    code = save(root, folder, mode);
    std::vector<Faults::OperationRecord> changes;
    for (const Faults::OperationRecord& record : Faults::operations()) {
        if (record.operation != Faults::Operation::eMkdir) {
            changes.push_back(record);
        }
    }
    return changes;
}

std::string describe(const std::vector<Faults::OperationRecord>& records)
{
    std::string text;
    for (const Faults::OperationRecord& record : records) {
        text += std::string(Faults::operationName(record.operation)) + " " + record.path + "\n";
    }
    return text;
}

// Compares the last part of the path alone and takes any kind of recorded operation. A temporary
// such as .project.json.1 does not match project.json, so a true answer means that the final name
// itself was touched.
bool wrote(const std::vector<Faults::OperationRecord>& records, const std::string& name)
{
    for (const Faults::OperationRecord& record : records) {
        if (fs::path(record.path).filename().string() == name) {
            return true;
        }
    }
    return false;
}

// Reads into a new project through a new context, so a comparison with the saved one tests the
// disk and not the memory. The checks are EXPECT because ASSERT cannot be used in a function that
// returns a value.
std::unique_ptr<Project> load(const std::string& folder, const LumarekUniqueId& id, EStorageMode mode)
{
    MessageLog log;
    auto project = std::make_unique<Project>();
    LoadContext context;
    EXPECT_EQ(Ka::Ldm::createLoadContext(folder, mode, context), 0);
    EXPECT_EQ(Ka::Ldm::readObject(context, *project, id, &log, LoadOptions()), 0);
    return project;
}

const char* modeName(EStorageMode mode) { return mode == eSingleFile ? "single file" : "one file per object"; }

} // namespace

TEST(UnchangedReSaveOnDisk, ASavedProjectSavedAgainUnchangedChangesNothingOnDisk)
{
    for (const EStorageMode mode : {eFilePerObject, eSingleFile}) {
        SCOPED_TRACE(modeName(mode));
        TempFolder folder;
        std::unique_ptr<Project> project = makeProject();
        ASSERT_EQ(save(*project, folder.path(), mode), 0);
        // Two rounds, because a save that wrote nothing must leave things so that the one after it
        // can skip its work as well.
        for (int again = 0; again < 2; ++again) {
            int code = -1;
            const auto changes = savedWatched(*project, folder.path(), mode, code);
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(changes.empty()) << describe(changes);
        }
        std::unique_ptr<Project> reread = load(folder.path(), project->getId(), mode);
        EXPECT_TRUE(reread->isEqual(*project, false, false));
    }
}

TEST(UnchangedReSaveOnDisk, AReSaveReadsNoFileOfAnOwnerThatStaysAsItIs)
{
    // Every object file loses its relationships: a save that read one of an owner it does not
    // rewrite would find them changed and write them back beside it.
    TempFolder folder;
    std::unique_ptr<Project> project = makeProject();
    ASSERT_EQ(save(*project, folder.path(), eFilePerObject), 0);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        Json::Value file = parseJson(folder.read(name));
        if (file.isMember("data")) {
            file["data"][0u].removeMember("relationships");
            folder.write(name, Ka::Ldm::renderJson(file, 0));
        }
    }
    // One object changed: the save walks the project, and writes that object alone.
    LumarekUniqueObject& changed = *studyOf(*project).Loads.elements[1];
    changed.setModified();
    int code = -1;
    const auto changes = savedWatched(*project, folder.path(), eFilePerObject, code);
    EXPECT_EQ(code, 0);
    const std::string changedFile = changed.getId().toString() + ".json";
    for (const Faults::OperationRecord& record : changes) {
        // The second half of the check below is a starts-with test: rfind with position 0 looks at
        // the front only, so for ab.json it accepts .ab.json.tmp and rejects x.ab.json.tmp.
        const std::string name = fs::path(record.path).filename().string();
        // Its own file, or the temporary it is written as.
        EXPECT_TRUE(name == changedFile || name.rfind("." + changedFile + ".", 0) == 0) << describe(changes);
    }
    // The loop above also passes on an empty list, so this check is what proves that the changed
    // load was written.
    EXPECT_TRUE(wrote(changes, changedFile)) << describe(changes);
}

TEST(UnchangedReSaveOnDisk, AnObjectFileRemovedBehindTheSavesBackIsWrittenAgain)
{
    TempFolder folder;
    std::unique_ptr<Project> project = makeProject();
    ASSERT_EQ(save(*project, folder.path(), eFilePerObject), 0);
    ForceLoad& load0 = dynamic_cast<ForceLoad&>(*studyOf(*project).Loads.elements[0]);
    // The load's own file and that of its embedded direction, which has an id and so a file of its
    // own. Nothing is marked as modified, so the objects give the save no hint of the loss.
    const std::vector<std::string> removed = {load0.getId().toString() + ".json",
                                              load0.DirectionUnitVector.getId().toString() + ".json"};
    for (const std::string& name : removed) {
        ASSERT_TRUE(fs::remove(folder.file(name)));
    }
    int code = -1;
    const auto changes = savedWatched(*project, folder.path(), eFilePerObject, code);
    EXPECT_EQ(code, 0);
    for (const std::string& name : removed) {
        EXPECT_TRUE(wrote(changes, name)) << name << "\n" << describe(changes);
    }
    std::unique_ptr<Project> reread = load(folder.path(), project->getId(), eFilePerObject);
    EXPECT_TRUE(reread->isEqual(*project, false, false));
}

TEST(UnchangedReSaveOnDisk, ASingleFileTheSaveCannotVouchForIsWrittenAgain)
{
    struct Case {
        const char* name;
        std::function<void(Project&, const TempFolder&)> change;
    };
    // The first three cases change the file behind the save, the other four change the project in
    // memory. Each must lead to a write.
    const std::vector<Case> cases = {
        {"the file removed", [](Project&, const TempFolder& f) { fs::remove(f.file("project.json")); }},
        {"the file written again with the same bytes",
         [](Project&, const TempFolder& f) {
             // The text must be read before the file goes. The new file has equal bytes, so a save
             // that compared only content would leave it alone, while this case asks for a write.
             const std::string text = f.read("project.json");
             fs::remove(f.file("project.json"));
             f.write("project.json", text);
         }},
        {"the file changed in place",
         [](Project&, const TempFolder& f) { f.write("project.json", "{\"data\": []}\n"); }},
        {"an object modified", [](Project& p, const TempFolder&) { studyOf(p).Loads.elements[0]->setModified(); }},
        {"a load added", [](Project& p, const TempFolder&) {
             ForceLoad extra;
             studyOf(p).Loads.add(extra);
         }},
        {"the loads reordered",
         [](Project& p, const TempFolder&) { std::swap(studyOf(p).Loads.elements[0], studyOf(p).Loads.elements[2]); }},
        {"a study pushed in place",
         [](Project& p, const TempFolder&) {
             // Goes past the list's own add, so no call tells the list of the change; the save has
             // to notice the new element by itself. The swap above works the same way.
             p.ProblemDefinitionStudies.elements.push_back(std::make_shared<ProblemDefinitionStudySimulation>());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::unique_ptr<Project> project = makeProject();
        ASSERT_EQ(save(*project, folder.path(), eSingleFile), 0);
        c.change(*project, folder);
        int code = -1;
        const auto changes = savedWatched(*project, folder.path(), eSingleFile, code);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(wrote(changes, "project.json")) << describe(changes);
        std::unique_ptr<Project> reread = load(folder.path(), project->getId(), eSingleFile);
        EXPECT_TRUE(reread->isEqual(*project, false, false));
    }
}

TEST(UnchangedReSaveOnDisk, ASavedObjectOfAnotherProjectPushedInPlaceIsWrittenWithTheFile)
{
    TempFolder folder;
    // Both saved into the folder as a single file, the other first: the load is saved there,
    // unchanged since, yet the file the project wrote last does not hold it.
    std::unique_ptr<Project> other = makeProject();
    ASSERT_EQ(save(*other, folder.path(), eSingleFile), 0);
    std::unique_ptr<Project> project = makeProject();
    ASSERT_EQ(save(*project, folder.path(), eSingleFile), 0);
    // Both projects now share one load object with its id and saved state. Judged one by one the
    // objects give no sign of change; it is the study's list that has grown from three to four.
    studyOf(*project).Loads.elements.push_back(studyOf(*other).Loads.elements[0]);
    int code = -1;
    const auto changes = savedWatched(*project, folder.path(), eSingleFile, code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(wrote(changes, "project.json")) << describe(changes);
    std::unique_ptr<Project> reread = load(folder.path(), project->getId(), eSingleFile);
    EXPECT_EQ(studyOf(*reread).Loads.elements.size(), 4u);
}

TEST(UnchangedReSaveOnDisk, ASingleFileIsWrittenAgainAfterTheProjectWentToAnotherFolder)
{
    TempFolder first;
    TempFolder second;
    std::unique_ptr<Project> project = makeProject();
    ASSERT_EQ(save(*project, first.path(), eSingleFile), 0);
    // Nothing changes in memory between the saves, so the first folder's file still has the right
    // content. The test asks for a write all the same, because the last save the objects went
    // through was into the other folder.
    ASSERT_EQ(save(*project, second.path(), eSingleFile), 0);
    // The file in the first folder is still the one written there, but the objects went on.
    int code = -1;
    const auto changes = savedWatched(*project, first.path(), eSingleFile, code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(wrote(changes, "project.json")) << describe(changes);
}

TEST(UnchangedReSaveOnDisk, AnUnchangedRootSavedWithAnotherIntoOneFileIsWrittenWithIt)
{
    TempFolder folder;
    std::unique_ptr<Project> project = makeProject();
    ASSERT_EQ(save(*project, folder.path(), eSingleFile), 0);
    Material extra;
    extra.Name = "Aluminium";
    MessageLog log;
    // save takes one root, so for two the writer is driven by hand: begin, writeRoot for each
    // root, then finish. Both have to be handed over between begin and finish to land in the same
    // file.
    Ka::Ldm::JsonProjectWriter writer(folder.path(), eSingleFile, 0);
    ASSERT_EQ(writer.begin(&log), 0);
    // This root has not changed since the save above and alone would need no write. Because the
    // file is written as a whole for the second root, its objects have to go in again.
    ASSERT_EQ(writer.writeRoot(*project, &log), 0);
    ASSERT_EQ(writer.writeRoot(extra, &log), 0);
    ASSERT_EQ(writer.finish(&log), 0);
    // Both roots are in the file.
    const Json::Value file = parseJson(folder.read("project.json"));
    bool projectFound = false;
    bool extraFound = false;
    for (const Json::Value& object : file["data"]) {
        projectFound = projectFound || object["id"].asString() == project->getId().toString();
        extraFound = extraFound || object["id"].asString() == extra.getId().toString();
    }
    EXPECT_TRUE(projectFound);
    EXPECT_TRUE(extraFound);
}

TEST(UnchangedReSaveOnDisk, ASingleFileSaveThatFailedVouchesForNothing)
{
    TempFolder folder;
    std::unique_ptr<Project> project = makeProject();
    ASSERT_EQ(save(*project, folder.path(), eSingleFile), 0);
    studyOf(*project).Loads.elements[0]->setModified();
    {
        // The block ends the fault before the next save, which must run undisturbed.
        FaultsOff off;
        Faults::failAt(1);
        // The folder's creation is the first operation: the save fails before any file.
        EXPECT_NE(save(*project, folder.path(), eSingleFile), 0);
    }
    int code = -1;
    // No further change is made after the failure, so the modification from before it must still
    // count here. A save that took the failed attempt for a finished one would find nothing to do.
    const auto changes = savedWatched(*project, folder.path(), eSingleFile, code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(wrote(changes, "project.json")) << describe(changes);
}

TEST(UnchangedReSaveOnDisk, ElementsReorderedByHandAreWrittenInEitherMode)
{
    for (const EStorageMode mode : {eFilePerObject, eSingleFile}) {
        SCOPED_TRACE(modeName(mode));
        TempFolder folder;
        std::unique_ptr<Project> project = makeProject();
        ASSERT_EQ(save(*project, folder.path(), mode), 0);
        auto& loads = studyOf(*project).Loads.elements;
        // Swaps the pointers only: no load changes and nothing is marked. Pull0, Pull1, Pull2
        // becomes Pull2, Pull1, Pull0, and just the order kept by the study differs from what was
        // saved.
        std::swap(loads[0], loads[2]);
        ASSERT_EQ(save(*project, folder.path(), mode), 0);
        std::unique_ptr<Project> reread = load(folder.path(), project->getId(), mode);
        ASSERT_EQ(studyOf(*reread).Loads.elements.size(), 3u);
        // loads refers to the list in memory after the swap, so element 0 read back must have the
        // id of Pull2.
        EXPECT_EQ(studyOf(*reread).Loads.elements[0]->getId(), loads[0]->getId());
        EXPECT_EQ(studyOf(*reread).Loads.elements[2]->getId(), loads[2]->getId());
    }
}
