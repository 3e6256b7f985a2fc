// A project shaped like a real one through the project writer: a study with loads, constraints,
// materials whose parts hang on pointers, value arrays and an object of a class this version does
// not know. It must read back equal, write back to the same bytes, save an addition incrementally
// and clean up exactly the files of what a removal takes out of the project.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LumarekFileCleanupVisitor.h"
#include "datamodel/core/MessageLog.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/JsonText.h"
#include "ldm/ProjectLoading.h"
#include "support/ProjectFiles.h"
#include "tests/core/TempFolder.h"

using namespace LumarekDataModel;
using ProjectFiles::allMessages;
using ProjectFiles::parse;

namespace {

// Each fixed id serves twice in the per-object layout: it names the object's file and it is the
// link target in the file that refers to it. The tests can therefore find both objects on disk
// without looking into the loaded project.
const char* const unknownLoadId = "7e3d0a52-4c1b-4f00-9a00-00000000f001";
const char* const unknownProfileId = "7e3d0a52-4c1b-4f00-9a00-00000000f002";

// Every file of the folder with its bytes.
std::map<std::string, std::string> contentsOf(const TempFolder& folder)
{
    // The iterator does not descend into subfolders. The map sorts by name, so two folders compare
    // equal whatever order the file system lists them in.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        files[name] = folder.read(name);
    }
    return files;
}

std::set<std::string> namesOf(const std::map<std::string, std::string>& files)
{
    std::set<std::string> names;
    for (const auto& file : files) {
        names.insert(file.first);
    }
    return names;
}

// Hands back the writer's code so that the caller can stop its own test with ASSERT_EQ. Errors and
// warnings fail the test here, while infos are let through. A given vector is replaced, not
// extended, so one vector can serve several saves in a row.
int save(LumarekObject& root, const TempFolder& folder, EStorageMode mode, std::uint32_t flags,
         std::vector<std::string>* written = nullptr)
{
    MessageLog log;
    // A new writer for each call, so the list of written files covers this save alone.
    Ka::Ldm::JsonProjectWriter writer(folder.path(), mode, flags);
    const int code = writer.save(root, &log);
    EXPECT_TRUE(log.errors.empty() && log.warnings.empty()) << allMessages(log);
    if (written != nullptr) {
        *written = writer.writtenFiles();
    }
    return code;
}

// Reads the project with the given id into a new object. The checks are EXPECTs, so a failed read
// is reported but still returns a project, never an empty pointer; callers check sizes before they
// index. The log belongs to the caller because notes about unknown classes arrive as infos, which
// do not fail here.
std::unique_ptr<Project> load(const TempFolder& folder, EStorageMode mode, const LumarekUniqueId& id,
                              MessageLog& log)
{
    auto project = std::make_unique<Project>();
    LoadContext context;
    // The context has to be filled from the folder before readObject can use it, and the mode must
    // be the one the folder was saved with.
    EXPECT_EQ(Ka::Ldm::createLoadContext(folder.path(), mode, context), 0);
    EXPECT_EQ(Ka::Ldm::readObject(context, *project, id, &log, LoadOptions()), 0) << allMessages(log);
    EXPECT_TRUE(log.errors.empty() && log.warnings.empty()) << allMessages(log);
    return project;
}

std::unique_ptr<Project> load(const TempFolder& folder, EStorageMode mode, const LumarekUniqueId& id)
{
    MessageLog log;
    return load(folder, mode, id, log);
}

// The reference points into the project, so the project must outlive it. An index past the last
// study throws from at().
ProblemDefinitionStudySimulation& studyOf(Project& project, std::size_t index = 0)
{
    auto* study = dynamic_cast<ProblemDefinitionStudySimulation*>(project.ProblemDefinitionStudies.elements.at(index).get());
    EXPECT_NE(study, nullptr);
    return *study;
}

// The physical record is attached through the pointer that is passed in, so two calls with the
// same pointer give two materials with one common record. The mechanical behaviour is made anew in
// each call and belongs to that material alone.
std::shared_ptr<Material> material(const std::string& name, const std::shared_ptr<MaterialPhysical>& physical)
{
    auto made = std::make_shared<Material>();
    made->Name = name;
    auto behavior = std::make_shared<MaterialMechanicalBehaviorIsotropic>();
    behavior->Density = 7850.0;
    behavior->YoungModulus = 2.1e11;
    made->Mechanical.Behavior.target = behavior;
    made->Physical.target = physical;
    return made;
}

// Steel and aluminium share one physical record; steel also has a manufacturing record with an
// enumeration list and a fluid behaviour with a number list.
std::unique_ptr<Project> makeProject()
{
    auto project = std::make_unique<Project>();
    project->Name = "Bracket";
    auto study = std::make_shared<ProblemDefinitionStudySimulation>();
    study->Name = "Static";
    // The list holds the same shared pointer as the local variable, so everything added to the
    // study below is part of the project too.
    project->ProblemDefinitionStudies.elements.push_back(study);

    auto force = std::make_shared<ForceLoad>();
    force->Name = "Pull";
    force->Magnitude = 120.0;
    // The direction is an object embedded in the load with an id of its own, which is why a force
    // load takes two files in the per-object layout.
    force->DirectionUnitVector.Z = -1.0;
    study->Loads.elements.push_back(force);
    auto pressure = std::make_shared<PressureLoad>();
    pressure->Name = "Inflation";
    pressure->Magnitude = 2.5e5;
    // The order of the loads matters to the tests: force at 0 and pressure at 1, so the unknown
    // load appended later sits at 2 and a load added after that gets index 3.
    study->Loads.elements.push_back(pressure);

    auto fixed = std::make_shared<Constraint>();
    fixed->Name = "Base";
    study->Constraints.elements.push_back(fixed);

    // Made once and passed to both materials below. Removing steel must leave this record on disk
    // because aluminium still points to it.
    auto physical = std::make_shared<MaterialPhysical>();
    physical->AssetId = "asset-42";
    auto steel = material("Steel", physical);
    auto manufacturing = std::make_shared<MaterialManufacturing>();
    // Two entries, so that a list that loses or swaps one on reading would give other bytes when
    // it is written again.
    manufacturing->ProcessConditionsTypes.append(ProcessConditionsType(ProcessConditionsType::eMilling));
    manufacturing->ProcessConditionsTypes.append(ProcessConditionsType(ProcessConditionsType::eDieCasting));
    steel->Manufacturing.target = manufacturing;
    auto fluid = std::make_shared<MaterialFluid>();
    auto fluidBehavior = std::make_shared<MaterialFluidBehaviorIsotropic>();
    fluidBehavior->DensityCorrelationCoefficients.append(1.25);
    fluidBehavior->DensityCorrelationCoefficients.append(-0.5);
    fluid->Behavior.target = fluidBehavior;
    steel->Fluid.target = fluid;
    study->Materials.elements.push_back(steel);
    study->Materials.elements.push_back(material("Aluminium", physical));

    auto tcode = std::make_shared<TcodeEdit>();
    tcode->Name = "Mold temperature";
    tcode->Units.append("degC");
    tcode->Units.append("s");
    tcode->Defaults.append(60.0);
    tcode->Defaults.append(2.5);
    study->Attributes.elements.push_back(tcode);
    return project;
}

// Writes the project one file per object and adds to the study's loads an object of a class this
// version does not know, with an attribute of its own and a related object of another unknown class.
void storeWithUnknownLoad(Project& project, const TempFolder& folder)
{
    // ASSERT_EQ needs a function that returns void and leaves only this helper, not the test. A
    // constructor cannot use it directly, so StoredProject calls this function instead.
    ASSERT_EQ(save(project, folder, eFilePerObject, 0), 0);
    const std::string studyFile = studyOf(project).getId().toString() + ".json";
    // The study's file is edited as JSON because the unknown class has no C++ type here from which
    // the writer could produce it. The index is 0u since a plain 0 could also be taken as a null
    // key pointer, which makes the call ambiguous.
    Json::Value stored = parse(folder.read(studyFile));
    Json::Value entry(Json::objectValue);
    entry["id"] = unknownLoadId;
    entry["type"] = "WindLoad";
    stored["data"][0u]["relationships"]["loads"]["data"].append(entry);
    folder.write(studyFile, Ka::Ldm::renderJson(stored, 0));
    // This text is compact and not in the writer's layout. The byte comparison of the first test
    // therefore sets two folders produced by the writer against each other and not against this
    // one.
    folder.write(std::string(unknownLoadId) + ".json",
                 std::string("{\"data\": [{\"id\": \"") + unknownLoadId +
                     "\", \"type\": \"WindLoad\", \"attributes\": {\"Name\": \"Gust\", \"GustFactor\": 1.4}, "
                     "\"relationships\": {\"profile\": {\"data\": {\"id\": \"" + unknownProfileId +
                     "\", \"type\": \"WindProfile\"}}}}]}");
    // Only the unknown load refers to this object, so it survives a load and save only if the
    // relationships of an unknown object are followed as well.
    folder.write(std::string(unknownProfileId) + ".json",
                 std::string("{\"data\": [{\"id\": \"") + unknownProfileId +
                     "\", \"type\": \"WindProfile\", \"attributes\": {\"Heights\": [0, 10, 50]}}]}");
}

// The project of makeProject with the unknown load, as read from its folder.
struct StoredProject {
    // Declared before the loaded project and so destroyed after it; the folder is there for as
    // long as the project read from it.
    TempFolder folder;
    LumarekUniqueId id;
    std::unique_ptr<Project> loaded;

    StoredProject()
    {
        // The made project only fills the folder and ends with the constructor. Tests work on the
        // loaded one, whose objects come from files, so a later save can tell what changed since.
        std::unique_ptr<Project> made = makeProject();
        id = made->getId();
        storeWithUnknownLoad(*made, folder);
        loaded = load(folder, eFilePerObject, id);
    }
};

} // namespace

// Takes the data through two rounds: folder to first, first to written, written to second, second
// to again. Equal objects show that reading loses nothing the comparison sees, and equal bytes in
// written and again show that writing is repeatable.
TEST(ProjectSaves, AProjectWithAnUnknownObjectReadsBackEqualAndWritesTheSameBytesAgain)
{
    StoredProject stored;
    MessageLog log;
    // Loaded once more because the load in the constructor drops its log, and the note about the
    // unknown class is checked below.
    std::unique_ptr<Project> first = load(stored.folder, eFilePerObject, stored.id, log);
    ProblemDefinitionStudySimulation& study = studyOf(*first);
    ASSERT_EQ(study.Loads.elements.size(), 3u);
    // The object is created as a LoadBase, yet it reports the class name from its file; a save
    // needs that name to write the type back.
    EXPECT_STREQ(study.Loads.elements[2]->getTypeName(), "WindLoad");
    EXPECT_EQ(study.Loads.elements[2]->Name, "Gust");
    ASSERT_EQ(study.Materials.elements.size(), 2u);
    ASSERT_TRUE(study.Materials.elements[0]->Fluid.target);
    ASSERT_EQ(study.Attributes.elements.size(), 1u);
    bool noted = false;
    // One matching info is enough, and others may stand beside it in any order.
    for (const LumarekMessage& message : log.infos) {
        noted = noted || (message.code == 3 && message.text.find("'WindLoad'") != std::string::npos &&
                          message.text.find("loaded as 'LoadBase'") != std::string::npos);
    }
    EXPECT_TRUE(noted);

    for (EStorageMode mode : {eFilePerObject, eSingleFile}) {
        SCOPED_TRACE(mode);
        TempFolder written;
        ASSERT_EQ(save(*first, written, mode, eSaveCheckFolder), 0);
        // A single-file save has one known name. For one file per object the profile is looked
        // for, as it lies deepest: study, unknown load, profile.
        EXPECT_TRUE(written.exists(mode == eSingleFile ? "project.json" : std::string(unknownProfileId) + ".json"));
        std::unique_ptr<Project> second = load(written, mode, stored.id);
        // Asked from both sides, since a one-sided comparison could miss something that only the
        // other object holds.
        EXPECT_TRUE(second->isEqual(*first, false, false));
        EXPECT_TRUE(first->isEqual(*second, false, false));
        EXPECT_STREQ(studyOf(*second).Loads.elements.at(2)->getTypeName(), "WindLoad");

        TempFolder again;
        ASSERT_EQ(save(*second, again, mode, eSaveCheckFolder), 0);
        const std::map<std::string, std::string> before = contentsOf(written);
        const std::map<std::string, std::string> after = contentsOf(again);
        EXPECT_EQ(namesOf(after), namesOf(before));
        for (const auto& file : before) {
            // The count guards at(), which would throw for a missing file. A missing file compares
            // as empty text instead and is reported by its name.
            EXPECT_EQ(after.count(file.first) ? after.at(file.first) : "", file.second) << file.first;
        }
        // The unknown object's own data went back with it.
        if (mode == eFilePerObject) {
            const Json::Value wind = parse(again.read(std::string(unknownLoadId) + ".json"))["data"][0u];
            EXPECT_EQ(wind["type"].asString(), "WindLoad");
            // Compared exactly: a writer that rendered 1.4 with digits that read back as a
            // neighbouring double would fail here.
            EXPECT_EQ(wind["attributes"]["GustFactor"].asDouble(), 1.4);
            EXPECT_EQ(wind["relationships"]["profile"]["data"]["id"].asString(), unknownProfileId);
        }
    }
}

TEST(ProjectSaves, AnIncrementalSaveAfterAddWritesTheNewObjectAndTheChangedRelationshipsOnly)
{
    StoredProject stored;
    ProblemDefinitionStudySimulation& study = studyOf(*stored.loaded);
    const std::map<std::string, std::string> before = contentsOf(stored.folder);

    ForceLoad extra;
    extra.Name = "Side pull";
    extra.Magnitude = 35.0;
    // The return value is the index of the new element. Three loads are there already, at 0 to 2,
    // so it is 3.
    ASSERT_EQ(study.Loads.add(extra), 3);
    std::vector<std::string> written;
    // Saved into the folder the project came from, since only there are the files that an
    // incremental save may leave alone.
    ASSERT_EQ(save(*stored.loaded, stored.folder, eFilePerObject, eSaveIncremental, &written), 0);
    // The new load's file and that of its embedded direction, and the study's relationships beside
    // its unchanged file.
    std::set<std::string> expected = {study.getId().toString() + ".relationships.json"};
    // The walk starts at the element in the list and includes it, so it yields the load's own id
    // and that of its direction.
    for (const std::string& id : collectReachableIds({study.Loads.elements.at(3).get()})) {
        expected.insert(id + ".json");
    }
    // One relationships file and two object files. Without this check a walk that found too little
    // would weaken the comparison below unnoticed.
    EXPECT_EQ(expected.size(), 3u);
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), expected);

    // Nothing else changed on disk.
    const std::map<std::string, std::string> after = contentsOf(stored.folder);
    for (const auto& file : before) {
        EXPECT_EQ(after.count(file.first) ? after.at(file.first) : "", file.second) << file.first;
    }
    // The three expected names are new to the folder, so N files must become N + 3. Together with
    // the loop above this rules out both deleted and unexpected files.
    EXPECT_EQ(after.size(), before.size() + expected.size());

    // The study's own file still lists three loads. The fourth is found only if the reader lets
    // the relationships file beside it take precedence.
    std::unique_ptr<Project> reread = load(stored.folder, eFilePerObject, stored.id);
    EXPECT_TRUE(reread->isEqual(*stored.loaded, false, false));
    ASSERT_EQ(studyOf(*reread).Loads.elements.size(), 4u);
    EXPECT_EQ(studyOf(*reread).Loads.elements[3]->Name, "Side pull");
    EXPECT_STREQ(studyOf(*reread).Loads.elements[2]->getTypeName(), "WindLoad");
}

// The objects whose files stay hand over values that the writer leaves out: a re-save still writes
// exactly the files it wrote before, a relationships file for a changed relationship included.
TEST(ProjectSaves, ReSavesWriteExactlyTheFilesOfWhatChanged)
{
    StoredProject stored;
    const std::map<std::string, std::string> before = contentsOf(stored.folder);
    std::vector<std::string> written;
    // Nothing was touched since loading, so even a save without the incremental flag has to leave
    // the folder as it is, the hand-written files included.
    ASSERT_EQ(save(*stored.loaded, stored.folder, eFilePerObject, 0, &written), 0);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(contentsOf(stored.folder), before);

    ProblemDefinitionStudySimulation& study = studyOf(*stored.loaded);
    ForceLoad extra;
    extra.Name = "Side pull";
    ASSERT_EQ(study.Loads.add(extra), 3);
    ASSERT_EQ(save(*stored.loaded, stored.folder, eFilePerObject, 0, &written), 0);
    const std::string studyId = study.getId().toString();
    // Counted in the vector and not looked up in a set, so that a file written twice in one save
    // would show.
    EXPECT_EQ(std::count(written.begin(), written.end(), studyId + ".relationships.json"), 1);
    EXPECT_EQ(std::count(written.begin(), written.end(), studyId + ".json"), 0);
    const std::map<std::string, std::string> afterAdd = contentsOf(stored.folder);
    EXPECT_EQ(afterAdd.at(studyId + ".json"), before.at(studyId + ".json"));

    // The relationships file holds what a full write of the study lays out, in the same text.
    TempFolder full;
    // In an empty folder the study is written whole, with its relationships inside its main file.
    // That gives the reference for the separate relationships file.
    ASSERT_EQ(save(*stored.loaded, full, eFilePerObject, eSaveCheckFolder), 0);
    const Json::Value fullStudy = parse(full.read(studyId + ".json"))["data"][0u];
    // The depth of 1 matches the place of the value, one tab inside the outer braces. A whole
    // document, as in storeWithUnknownLoad, is rendered with 0.
    EXPECT_EQ(afterAdd.at(studyId + ".relationships.json"),
              "{\n\t\"relationships\": " + Ka::Ldm::renderJson(fullStudy["relationships"], 1) + "\n}\n");

    // After the second save the added load counts as stored, so a third save must neither write it
    // again nor fold the relationships file back into the study's file.
    ASSERT_EQ(save(*stored.loaded, stored.folder, eFilePerObject, 0, &written), 0);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(contentsOf(stored.folder), afterAdd);
}

TEST(ProjectSaves, ARemovalDeletesExactlyTheFilesOfWhatLeavesTheProject)
{
    for (std::uint32_t flags : {0u, static_cast<std::uint32_t>(eSaveIncremental)}) {
        SCOPED_TRACE(flags);
        StoredProject stored;
        ProblemDefinitionStudySimulation& study = studyOf(*stored.loaded);
        const std::map<std::string, std::string> before = contentsOf(stored.folder);
        // A shared pointer of its own keeps steel and all it points to alive after the removal;
        // the walk below starts from it.
        std::shared_ptr<Material> steel = study.Materials.elements.at(0);
        ASSERT_EQ(steel->Name, "Steel");

        LoadOptions cleanUp;
        cleanUp.removeFiles = true;
        ASSERT_TRUE(study.Materials.remove(steel->getId(), cleanUp));
        ASSERT_EQ(save(*stored.loaded, stored.folder, eFilePerObject, flags), 0);

        // Steel and what only steel reaches are gone; the physical record it shared stays.
        const std::unordered_set<std::string> remaining = collectReachableIds({stored.loaded.get()});
        // Steel still holds its pointers, so this set also contains the shared physical record.
        // The test against remaining takes it out again.
        const std::unordered_set<std::string> removed = collectReachableIds({steel.get()});
        std::set<std::string> expectedGone;
        for (const std::string& id : removed) {
            for (const std::string& name : {id + ".json", id + ".relationships.json"}) {
                // An id need not have both files, so only names that were on disk before the
                // removal are expected to vanish.
                if (remaining.count(id) == 0 && before.count(name) != 0) {
                    expectedGone.insert(name);
                }
            }
        }
        EXPECT_GE(expectedGone.size(), 5u); // steel, its behaviour, manufacturing, fluid and fluid behaviour
        EXPECT_EQ(remaining.count(steel->Physical.target->getId().toString()), 1u);
        const std::set<std::string> after = namesOf(contentsOf(stored.folder));
        std::set<std::string> gone;
        for (const auto& file : before) {
            if (after.count(file.first) == 0) {
                gone.insert(file.first);
            }
        }
        // Equal sets catch both faults: a file left behind and a file deleted although the project
        // still needs it.
        EXPECT_EQ(gone, expectedGone);

        std::unique_ptr<Project> reread = load(stored.folder, eFilePerObject, stored.id);
        EXPECT_TRUE(reread->isEqual(*stored.loaded, false, false));
        ASSERT_EQ(studyOf(*reread).Materials.elements.size(), 1u);
        EXPECT_EQ(studyOf(*reread).Materials.elements[0]->Physical.target->AssetId, "asset-42");
    }
}

TEST(ProjectSaves, AMaterialRemovedFromOneStudyKeepsItsFilesWhileAnotherStudyHoldsIt)
{
    for (std::uint32_t flags : {0u, static_cast<std::uint32_t>(eSaveIncremental)}) {
        SCOPED_TRACE(flags);
        TempFolder folder;
        std::unique_ptr<Project> made = makeProject();
        auto second = std::make_shared<ProblemDefinitionStudySimulation>();
        second->Name = "Thermal";
        std::shared_ptr<Material> steel = studyOf(*made).Materials.elements.at(0);
        // Both studies hold the same object, so there is one id and one set of files for steel,
        // not a copy for each study.
        second->Materials.elements.push_back(steel);
        made->ProblemDefinitionStudies.elements.push_back(second);
        ASSERT_EQ(save(*made, folder, eFilePerObject, 0), 0);

        std::unique_ptr<Project> loaded = load(folder, eFilePerObject, made->getId());
        LoadOptions cleanUp;
        cleanUp.removeFiles = true;
        // The id comes from the made project and finds the loaded material because ids are kept
        // through save and load.
        ASSERT_TRUE(studyOf(*loaded, 0).Materials.remove(steel->getId(), cleanUp));
        ASSERT_EQ(save(*loaded, folder, eFilePerObject, flags), 0);

        EXPECT_TRUE(folder.exists(steel->getId().toString() + ".json"));
        // The fluid record hangs on steel alone, so it stays only if the clean-up follows the
        // second study's path down through the material.
        EXPECT_TRUE(folder.exists(steel->Fluid.target->getId().toString() + ".json"));
        std::unique_ptr<Project> reread = load(folder, eFilePerObject, made->getId());
        EXPECT_TRUE(reread->isEqual(*loaded, false, false));
        // The first study keeps just aluminium, while the second still reads steel from the files
        // that stayed.
        EXPECT_EQ(studyOf(*reread, 0).Materials.elements.size(), 1u);
        ASSERT_EQ(studyOf(*reread, 1).Materials.elements.size(), 1u);
        EXPECT_EQ(studyOf(*reread, 1).Materials.elements[0]->Name, "Steel");
    }
}
