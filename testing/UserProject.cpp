/*
 * Builds a numbered test project, changes it in a repeatable way, and saves, loads and copies
 * project folders. The numbers in the names made by makeUserProject drive changeAsAUser, which
 * picks its objects by them, so names and prefixes must be kept in step. Added objects get ids
 * from a counter that starts at zero in each call, so applying the changes to a partly changed
 * project leads to the same objects. saveProject and loadProject wrap the writer and reader and
 * pass results on as a code and a message log.
 */
#include "testing/UserProject.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/ExternalFile.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LoadOptions.h"
#include "datamodel/core/LumarekObjectVisitor.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"

namespace MorvaneTesting {

namespace fs = std::filesystem;
using namespace LumarekDataModel;

namespace {

// The stream is a temporary that closes at the end of the statement, so the file is written out
// before its path is used. An existing file is replaced.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Gives every unique object below an added object an id of its own from the counter, so that the
// same additions made again make the same objects.
class IdGiver : public LumarekObjectVisitor {
public:
    // Keeps a reference, so numbering goes on across several givers that share one counter.
    explicit IdGiver(int& counter) : counter_(counter) {}
    void visitObject(LumarekObject&, VisitPath&) override {}
    void visitUniqueObject(LumarekUniqueObject& object, VisitPath&) override { give(object); }
    void visitExternalSerializer(ExternalSerializer& member, VisitPath&) override { give(member); }
    void visitBinarySerializer(BinarySerializer&, VisitPath&) override {}
    void visitExternalFile(ExternalFile& member, VisitPath&) override { give(member); }
    // Never done, so that the visit does not stop early and leave objects with ids that differ
    // from run to run.
    bool isDone() override { return false; }

private:
    void give(LumarekUniqueObject& object)
    {
        char text[40];
        // The counter is raised first: from 0 the first id ends in 000000000001. The text is 36
        // characters and the end mark, which fits in 40, and an int never needs more than the 12
        // digits.
        std::snprintf(text, sizeof text, "5a7e0000-0000-4000-8000-%012d", ++counter_);
        object.id.assign(text);
    }
    int& counter_;
};

// Returns the object it was given, so that the call can stand inside an add().
template <class T>
T& givenIds(T& object, int& counter)
{
    IdGiver giver(counter);
    acceptVisitor(object, giver);
    return object;
}

// For objects made on the spot, which the reference version cannot take; it numbers the object
// pointed to and hands the pointer back. The pointer must not be null.
template <class T>
std::shared_ptr<T> givenIds(std::shared_ptr<T> object, int& counter)
{
    givenIds(*object, counter);
    return object;
}

std::shared_ptr<Material> newMaterial(const std::string& name, int index)
{
    auto material = std::make_shared<Material>();
    material->Name = name;
    auto behavior = std::make_shared<MaterialMechanicalBehaviorIsotropic>();
    // The index makes the materials differ in content and not only in name: index 3 gives 7853 and
    // "asset-3".
    behavior->Density = 7850.0 + index;
    behavior->YoungModulus = 2.1e11;
    material->Mechanical.Behavior.target = behavior;
    auto physical = std::make_shared<MaterialPhysical>();
    physical->AssetId = "asset-" + std::to_string(index);
    material->Physical.target = physical;
    return material;
}

std::shared_ptr<Geometry> newGeometry(const std::string& name, int index, const std::string& dataFile)
{
    auto geometry = std::make_shared<Geometry>();
    geometry->Name = name;
    auto mesh = std::make_shared<UnstructuredMesh>();
    mesh->Name = "Mesh of " + name;
    geometry->Mesh.target = mesh;
    auto parent = std::make_shared<GeometryParent>();
    auto thicken = std::make_shared<GeometryParentThickenData>();
    for (int s = 0; s < 4; ++s) {
        // Four numbers that no other index shares: index 3 gives 12, 13, 14 and 15.
        thicken->Surfaces.values.push_back(index * 4 + s);
    }
    parent->Data.target = thicken;
    geometry->ParentGeometry.elements.push_back(parent);
    // An empty path means a geometry without a data file.
    if (!dataFile.empty()) {
        geometry->ExternalGeometry.setSourcePath(dataFile);
    }
    return geometry;
}

// The pointers are borrowed from the project and hold only while it keeps these studies. Studies
// of another type are left out.
std::vector<ProblemDefinitionStudySimulation*> studiesOf(ProjectSimulation& project)
{
    std::vector<ProblemDefinitionStudySimulation*> studies;
    for (const auto& study : project.ProblemDefinitionStudies.elements) {
        if (auto* simulation = dynamic_cast<ProblemDefinitionStudySimulation*>(study.get())) {
            studies.push_back(simulation);
        }
    }
    return studies;
}

// The number after the prefix of a first name ("Steel12": 12), or -1 for another name.
long numberIn(const std::string& name, const std::string& prefix)
{
    // The bare prefix has no number either, so "Steel" gives -1 just as "Added alloy" does. The
    // added objects are skipped this way when the changes are made again.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return -1;
    }
    const std::string digits = name.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    return std::stol(digits);
}

// How many elements the project was made with: one more than the largest number among the names.
template <class Elements>
std::size_t numberedCount(const Elements& elements, const std::string& prefix)
{
    // Starting from -1 makes a list without numbered names give 0. The number is the largest one
    // and not a size: a study holding Force50 to Force99 gives 100.
    long largest = -1;
    for (const auto& element : elements) {
        largest = std::max(largest, numberIn(element->Name, prefix));
    }
    return static_cast<std::size_t>(largest + 1);
}

// For removals that take the files of the removed object along.
LoadOptions removingFiles()
{
    LoadOptions options;
    options.removeFiles = true;
    return options;
}

} // namespace

// The result depends only on the arguments: names, values and file contents come from the running
// number. The source folder must exist already, as the files are written straight into it.
std::unique_ptr<ProjectSimulation> makeUserProject(int objects, const std::string& sourceFolder)
{
    auto project = std::make_unique<ProjectSimulation>();
    project->Name = "Bracket";
    project->Thumbnail.setSourcePath((fs::path(sourceFolder) / "thumbnail.png").string());
    writeText(fs::path(sourceFolder) / "thumbnail.png", "thumbnail: first");
    // About twelve objects per load-and-material pair, one study per fifty pairs.
    const int pairs = std::max(2, objects / 12);
    // With 3000 objects there are 250 pairs and so five studies, Study0 to Study4. The number i
    // runs on across studies, so Study1 starts with Force50. The first pass creates a study, so
    // the pointer is set before it is used.
    std::shared_ptr<ProblemDefinitionStudySimulation> study;
    for (int i = 0; i < pairs; ++i) {
        if (i % 50 == 0) {
            study = std::make_shared<ProblemDefinitionStudySimulation>();
            study->Name = "Study" + std::to_string(i / 50);
            project->ProblemDefinitionStudies.elements.push_back(study);
        }
        auto load = std::make_shared<ForceLoad>();
        load->Name = "Force" + std::to_string(i);
        load->Magnitude = 100.0 + i;
        load->DirectionUnitVector.Z = -1.0;
        study->Loads.elements.push_back(load);
        study->Materials.elements.push_back(newMaterial("Steel" + std::to_string(i), i));

        std::string dataFile;
        // One body in four has a data file, which gives the saves both geometries with a file and
        // geometries without one.
        if (i % 4 == 0) {
            dataFile = (fs::path(sourceFolder) / ("body" + std::to_string(i) + ".step")).string();
            writeText(dataFile, "body " + std::to_string(i));
        }
        project->Geometry_.elements.push_back(newGeometry("Body" + std::to_string(i), i, dataFile));
    }
    return project;
}

// In a project of four pairs, Force0 is changed, Steel1 described, Steel2 given a new record,
// Steel3 removed, Body0 removed and Body1 remeshed. The source files are written again with the
// same content on each call.
Changes changeAsAUser(ProjectSimulation& project, const std::string& sourceFolder)
{
    // Each change sets what it sets whatever the object held, and picks its objects by the number
    // in the names they were made with (a project of four pairs has each kind of change): made
    // again on a folder that a cut-off save left partly new, the changes give the same new state.
    Changes changes;
    // Ids are handed out in the order of the steps below. A step that used one only under some
    // state of the project would shift all later ids and break the repeatability.
    int ids = 0;
    project.setName("Bracket (revised)");
    writeText(fs::path(sourceFolder) / "thumbnail-revised.png", "thumbnail: revised");
    project.Thumbnail.setSourcePath((fs::path(sourceFolder) / "thumbnail-revised.png").string());
    changes.changed += 1;

    const std::vector<ProblemDefinitionStudySimulation*> studies = studiesOf(project);
    for (std::size_t s = 0; s < studies.size(); ++s) {
        ProblemDefinitionStudySimulation& study = *studies[s];
        // Taken from the names and not from the list's size, which would already include added
        // loads when the changes are made again.
        const std::size_t loads = numberedCount(study.Loads.elements, "Force");
        // One load in five changed; of the materials one in ten renamed, one in twelve given a
        // new physical record and one in eight removed; a few loads and a material added.
        for (const auto& element : study.Loads.elements) {
            const long number = numberIn(element->Name, "Force");
            auto* force = dynamic_cast<ForceLoad*>(element.get());
            if (force != nullptr && number >= 0 && number % 5 == 0) {
                force->setMagnitude(1000.0 + static_cast<double>(number));
                ++changes.changed;
            }
        }
        // Ids are gathered first and removed after the loop, since removing an element inside it
        // would shift the positions still to be visited.
        std::vector<LumarekUniqueId> removed;
        for (std::size_t position = 0; position < study.Materials.elements.size(); ++position) {
            Material& material = *study.Materials.elements[position];
            const long number = numberIn(material.Name, "Steel");
            if (number < 0) {
                continue;
            }
            if (number % 10 == 1) {
                material.setDescription("hardened");
                ++changes.changed;
            }
            if (number % 12 == 2) {
                // Made and numbered before the check below, so the counter moves on even when the
                // material already has this record. The materials removed below have odd numbers
                // (8k + 3) and these have even ones (12k + 2), so one that is already gone never
                // takes an id with it.
                auto physical = givenIds(std::make_shared<MaterialPhysical>(), ids);
                physical->AssetId = "asset-replaced-" + std::to_string(number);
                // Equal ids mean that an earlier round already set this record, and the target is
                // left alone.
                if (material.Physical.target == nullptr || material.Physical.target->getId() != physical->getId()) {
                    material.Physical.setTarget(physical);
                }
                ++changes.targetsReplaced;
            }
            if (number % 8 == 3) {
                removed.push_back(material.getId());
            }
        }
        for (const LumarekUniqueId& id : removed) {
            changes.removed += study.Materials.remove(id, removingFiles()) ? 1 : 0;
        }
        // At least one load is added, even when loads / 8 is 0: 4 gives one, 50 gives six.
        for (std::size_t i = 0; i < std::max<std::size_t>(1, loads / 8); ++i) {
            ForceLoad load;
            load.Name = "Added force " + std::to_string(s) + "." + std::to_string(i);
            load.Magnitude = 7.5 + static_cast<double>(i);
            load.DirectionUnitVector.X = 1.0;
            // Counted only when add() answers 0 or more; the id is used up either way, so the next
            // ones do not depend on the answer.
            changes.added += study.Loads.add(givenIds(load, ids)) >= 0 ? 1 : 0;
        }
        changes.added += study.Materials.add(*givenIds(newMaterial("Added alloy", static_cast<int>(s)), ids)) >= 0;
    }

    // One body in ten removed with its data file, one in twelve given a new mesh, and a body with a
    // data file added.
    std::vector<LumarekUniqueId> removedBodies;
    for (const auto& element : project.Geometry_.elements) {
        Geometry& geometry = *element;
        const long number = numberIn(geometry.Name, "Body");
        if (number < 0) {
            continue;
        }
        if (number % 10 == 0) {
            removedBodies.push_back(geometry.getId());
        }
        // As with the materials, the two groups never meet: 12k + 1 is odd and the removed 10k are
        // even, so a body that is already gone does not shift the ids of the meshes.
        if (number % 12 == 1) {
            auto mesh = givenIds(std::make_shared<UnstructuredMesh>(), ids);
            mesh->Name = "Remeshed " + std::to_string(number);
            if (geometry.Mesh.target == nullptr || geometry.Mesh.target->getId() != mesh->getId()) {
                geometry.Mesh.setTarget(mesh);
            }
            ++changes.targetsReplaced;
        }
    }
    // The bodies go after the loop over the same list, for the same reason as the materials.
    for (const LumarekUniqueId& id : removedBodies) {
        changes.removed += project.Geometry_.remove(id, removingFiles()) ? 1 : 0;
    }
    const std::string dataFile = (fs::path(sourceFolder) / "added-body.step").string();
    writeText(dataFile, "added body");
    changes.added += project.Geometry_.add(*givenIds(newGeometry("Added body", 9999, dataFile), ids)) >= 0;
    return changes;
}

// Makes a new writer for each save, so no writer state passes from one save to the next. The
// result is the writer's code, with 0 for success.
int saveProject(LumarekObject& root, const std::string& folder, EStorageMode mode, std::uint32_t flags, MessageLog& log)
{
    Ka::Ldm::JsonProjectWriter writer(folder, mode, flags);
    return writer.save(root, &log);
}

// Returns a project even when loading fails, possibly empty or partly filled, so callers must go
// by code and not by the pointer. The storage mode is found from the folder, which lets one call
// read both kinds.
std::unique_ptr<ProjectSimulation> loadProject(const std::string& folder, const LumarekUniqueId& id, int& code,
                                               MessageLog& log)
{
    auto project = std::make_unique<ProjectSimulation>();
    LoadContext context;
    code = Ka::Ldm::createLoadContext(folder, Ka::Ldm::detectStorageMode(folder), context);
    if (code == 0) {
        code = Ka::Ldm::readObject(context, *project, id, &log, LoadOptions());
    }
    // A read can answer 0 and still have logged errors; the first of them then becomes the code.
    // Errors already in the log count as well, so a log passed in should hold none.
    if (code == 0 && !log.errors.empty()) {
        code = log.errors.front().code;
    }
    return project;
}

// The target is emptied first, so no file from an earlier use survives. The copies are independent
// of the source, and writing into them leaves it unchanged.
void copyFolder(const std::string& source, const std::string& target)
{
    std::error_code ignored;
    fs::remove_all(target, ignored);
    fs::create_directories(target);
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        fs::copy_file(entry.path(), fs::path(target) / entry.path().filename());
    }
}

} // namespace MorvaneTesting
