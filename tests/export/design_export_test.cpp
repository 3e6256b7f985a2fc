/*
 * Exports test designs through saveLumarekDataModel and checks the result from several sides. The
 * journal tests compare the recorded writer calls, including their order and where a failed step
 * ends them. The annotation tests build display-unit records and their JSON directly, without
 * running an export. The last test joins the two: it exports, zips the folder, loads the project
 * back and compares annotations and body bytes with the design it started from.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <json/reader.h>
#include <json/writer.h>

#include "Server/Morvane/DesignAnnotations.h"
#include "Server/Morvane/MorvaneManager.h"
#include "Server/Morvane/Utils.h"
#include "datamodel/classes/ApplicationData.h"
#include "datamodel/classes/ApplicationDataItem.h"
#include "datamodel/classes/Geometry.h"
#include "datamodel/classes/ProblemDefinitionStudyBase.h"
#include "datamodel/classes/Project.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/ProjectLoading.h"
#include "platform/base/StringConversion.h"
#include "testing/DesignBuilder.h"
#include "testing/HostControls.h"
#include "testing/WriterJournal.h"
#include "testing/jobservice/ZipInspect.h"

namespace {

namespace bfs = boost::filesystem;
using Ka::Ldm::EWriterStep;
using MorvaneTesting::DesignBuilder;
using MorvaneTesting::WriterJournal;

bool exportTo(const bfs::path& folder, const DesignBuilder& design, const std::vector<Ks::ObjectPath>& bodies)
{
    return Ka::Morvane::Utils::saveLumarekDataModel(folder.wstring(), design.component(), bodies);
}

// The four rows expected before the first folder step. Rows are compared as text, so the folder
// has to be passed in the same narrow form that the journal records.
std::vector<std::string> configurationRows(const std::string& folder)
{
    return {"Writer(" + folder + ", 1, 1)", "pidNumberingMethod(1)", "writeMappingData(true)", "mappingDataLocation(0)"};
}

TEST(DesignExport, CallsTheWriterInOrderWithEachSolidBodyOnceAndEveryMeshBody)
{
    MorvaneTesting::ScratchFolder scratch;
    const bfs::path folder = scratch.path() / "out";
    DesignBuilder design;
    // The number given to addBody decides where a body goes: 8 leads to the addTarget row with 3,
    // 64 to the one with 2, and the sketch with 4 appears in neither.
    const Ks::ObjectPath solid = design.addBody(L"Solid", 8, "solid bytes", "brep");
    const Ks::ObjectPath meshA = design.addBody(L"MeshA", 64, "mesh a", "obj");
    const Ks::ObjectPath meshB = design.addBody(L"MeshB", 64, "mesh b", "obj");
    const Ks::ObjectPath sketch = design.addBody(L"Sketch", 4, "ignored", "skt");

    WriterJournal journal;
    // The list repeats one body of either sort. The second solid is dropped, while MeshA is kept
    // twice and in list order, so the mesh target reads MeshA, MeshB, MeshA.
    ASSERT_TRUE(exportTo(folder, design, {solid, meshA, sketch, solid, meshB, meshA}));

    std::vector<std::string> expected = configurationRows(folder.string());
    // The whole journal is compared, so a step added, removed or moved in the export needs its row
    // changed here. The model is written before the first ModelRef, and the solids' target is
    // finished before the meshes' one starts.
    const std::vector<std::string> rest = {
        "cleanOutputDirecory", "createOutputDirecory", "addBody([Design/Solid])", "writeModel",
        "ModelRef(Design/Solid)", "upToDate(true)", "study", "addTarget([Design/Solid], 3)",
        "ModelRef(Design/MeshA)", "upToDate(true)", "ModelRef(Design/MeshB)", "upToDate(true)",
        "ModelRef(Design/MeshA)", "upToDate(true)", "study", "addTarget([Design/MeshA, Design/MeshB, Design/MeshA], 2)",
        "project", "_ldm_internal_cast", "save", "~Writer"};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(journal.calls(), expected);
}

TEST(DesignExport, AnEmptyBodyListStillWritesTargetsTheAnnotationsAndSaves)
{
    MorvaneTesting::ScratchFolder scratch;
    DesignBuilder design;
    WriterJournal journal;
    ASSERT_TRUE(exportTo(scratch.path(), design, {}));

    std::vector<std::string> expected = configurationRows(scratch.path().string());
    const std::vector<std::string> rest = {"cleanOutputDirecory", "createOutputDirecory", "addBody([])", "writeModel",
                                           "study", "addTarget([], 3)", "study", "addTarget([], 2)", "project",
                                           "_ldm_internal_cast", "save", "~Writer"};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(journal.calls(), expected);
    EXPECT_TRUE(bfs::exists(scratch.path() / "project.json"));
}

TEST(DesignExport, StopsAtAFailedFolderStepAndAnswersWhatTheSaveAnswers)
{
    struct Case
    {
        EWriterStep failing;
        std::string lastCall;
        bool saved;
    };
    // A failed clean or create must cut the export short. A failed save has no later step to skip,
    // so that row shows that its answer reaches the caller.
    const Case cases[] = {
        {EWriterStep::eClean, "cleanOutputDirecory", false},
        {EWriterStep::eCreate, "createOutputDirecory", false},
        {EWriterStep::eSave, "save", false},
    };
    for (const Case& c : cases) {
        MorvaneTesting::ScratchFolder scratch;
        DesignBuilder design;
        const Ks::ObjectPath solid = design.addBody(L"Solid", 8, "bytes", "brep");
        WriterJournal journal;
        journal.failStep(c.failing);
        EXPECT_EQ(exportTo(scratch.path() / "out", design, {solid}), c.saved) << c.lastCall;
        const std::vector<std::string> calls = journal.calls();
        // The index below subtracts 2 from an unsigned size; with fewer than two rows it would
        // wrap round to a huge number.
        ASSERT_GE(calls.size(), 2u);
        // Nothing after the failed step but the writer's destruction.
        EXPECT_EQ(calls[calls.size() - 2], c.lastCall);
        EXPECT_EQ(calls.back(), "~Writer");
        EXPECT_FALSE(bfs::exists(scratch.path() / "out" / "project.json")) << c.lastCall;
    }
}

TEST(DesignExport, CleansWhatAPreviousExportLeftInTheFolder)
{
    MorvaneTesting::ScratchFolder scratch;
    const bfs::path stale = scratch.path() / "old.file.obj";
    { bfs::ofstream(stale) << "stale"; }
    DesignBuilder design;
    ASSERT_TRUE(exportTo(scratch.path(), design, {design.addBody(L"Solid", 8, "bytes", "brep")}));
    EXPECT_FALSE(bfs::exists(stale));
}

std::string compactJson(const Json::Value& value)
{
    // Empty indentation puts the JSON on one line without blanks, and JsonCpp keeps object members
    // sorted by name, so the text does not depend on the order in which members were set.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// Turns a record into one line for comparison: item name, a blank, then compact JSON. With no item
// or several it returns a text such as "items: 0", which avoids front() on an empty list and shows
// the count in the failure message.
std::string displayUnitsJson(const LumarekDataModel::ApplicationData& record)
{
    if (record.Data.elements.size() != 1) {
        return "items: " + std::to_string(record.Data.elements.size());
    }
    const LumarekDataModel::ApplicationDataItem& item = *record.Data.elements.front();
    return item.Name + " " + compactJson(*item.Value.getValue());
}

TEST(DesignAnnotations, RecordTheDesignLengthUnitAndTheGlobalParameters)
{
    const std::string global =
        "\"GlobalParameters\":{\"GlobalAccuracy\":0.0001,\"SuppressTrailingZeros\":false,\"UseGlobalAccuracy\":false}";
    const struct
    {
        std::wstring symbol;
        std::string unitType;
    } cases[] = {{L"in", "Inches"}, {L"m", "Meters"}, {L"cm", "Centimeters"}, {L"ft", "Feet"},
                 {L"mm", "Millimeters"}, {L"um", "Millimeters"}, {L"IN", "Millimeters"}, {L"", "Millimeters"}};
    // Symbols are matched exactly. "IN" is not "in", and "um" and the empty text have no match
    // either, so these three give Millimeters, the same result as "mm".
    for (const auto& c : cases) {
        DesignBuilder design(c.symbol);
        const LumarekDataModel::ApplicationData record = Ka::Morvane::buildAnnotationsData(design.component());
        EXPECT_EQ(record.Name, "com.vantorel.brivon.design.annotations");
        EXPECT_EQ(record.ApplicationName, "com.vantorel.brivon");
        EXPECT_EQ(record.Version, "1");
        EXPECT_EQ(displayUnitsJson(record), "DisplayUnits {" + global +
                                                ",\"Units\":{\"Length\":{\"Accuracy\":0.01,\"ShowSymbol\":true,"
                                                "\"UnitType\":\"" +
                                                c.unitType + "\"}}}")
            << Ks::ToHString(c.symbol);
    }
}

TEST(DesignAnnotations, LengthUnitNamesByIndex)
{
    const std::vector<std::string> names = {"Meters", "Centimeters", "Millimeters", "Microns",
                                            "Feet",   "Inches",      "Mils",        "",
                                            ""};
    // Indexes 0 to 6 have a name. 7 is just past them and 0xffffffff is the largest uint32_t; both
    // must give an empty name while the other fields are still filled in.
    const std::uint32_t indexes[] = {0, 1, 2, 3, 4, 5, 6, 7, 0xffffffffu};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Ka::Morvane::DisplayUnitRecord record = Ka::Morvane::makeLengthDisplayUnit(0.5, false, indexes[i]);
        EXPECT_EQ(record.category, 16);
        EXPECT_EQ(record.accuracy, 0.5);
        EXPECT_FALSE(record.showSymbol);
        EXPECT_EQ(record.unitName, names[i]) << indexes[i];
    }
}

TEST(DesignAnnotations, RecordsOrderByCategoryAccuracySymbolThenName)
{
    using Ka::Morvane::DisplayUnitRecord;
    // Each row is less than the next.
    const std::vector<DisplayUnitRecord> ordered = {
        {5, 0.5, true, "z"},    {16, 0.001, true, "z"}, {16, 0.01, false, "z"}, {16, 0.01, true, ""},
        {16, 0.01, true, "In"}, {16, 0.01, true, "Inches"}, {16, 0.01, true, "in"},
    };
    // Comparing neighbours both ways fixes the priority of the fields: 0.001 with a shown symbol
    // sorts before 0.01 without one, so accuracy outranks the symbol, and false sorts before true
    // although the name "z" comes after "". Names go by character code: "In", "Inches", "in". The
    // std::set below relies on this being a strict order.
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
        EXPECT_TRUE(ordered[i] < ordered[i + 1]) << i;
        EXPECT_FALSE(ordered[i + 1] < ordered[i]) << i;
    }
    EXPECT_FALSE(ordered[3] < ordered[3]);

    // A later record of the same category replaces an earlier one under the category's name.
    std::set<DisplayUnitRecord> units(ordered.begin() + 1, ordered.begin() + 3);
    // The set holds rows 1 and 2, both of category 16, and is walked in ascending order: 0.001
    // first, then 0.01. Both write to "Length", so one member remains, with the 0.01 of the later
    // record.
    const LumarekDataModel::ApplicationDataItem item =
        Ka::Morvane::buildDisplayUnitsItem(units, Ka::Morvane::GlobalParametersRecord{true, 0.5, true});
    const Json::Value& value = *item.Value.getValue();
    EXPECT_EQ(value["Units"].getMemberNames(), std::vector<std::string>{"Length"});
    EXPECT_EQ(value["Units"]["Length"]["Accuracy"].asDouble(), 0.01);
    EXPECT_TRUE(value["GlobalParameters"]["UseGlobalAccuracy"].asBool());
    EXPECT_TRUE(value["GlobalParameters"]["SuppressTrailingZeros"].asBool());
}

TEST(DesignExport, TheZippedProjectReadsBackWithTheAnnotationsAndTheBodies)
{
    MorvaneTesting::ScratchFolder scratch;
    const bfs::path folder = scratch.path() / "export";
    // Inches and not the Millimeters fallback, so a unit lost on the way would show in the
    // comparison after loading.
    DesignBuilder design(L"in");
    const Ks::ObjectPath solid = design.addBody(L"Solid", 8, "solid geometry", "brep");
    const Ks::ObjectPath mesh = design.addBody(L"Mesh", 64, "mesh geometry", "obj");
    ASSERT_TRUE(exportTo(folder, design, {solid, mesh, solid}));

    const std::wstring archive = Ka::Morvane::MorvaneManager::get().zipLDM(folder.wstring());
    ASSERT_FALSE(archive.empty());
    const auto entries = MorvaneTesting::readZipEntries(archive);
    ASSERT_TRUE(entries.has_value());
    std::map<std::string, std::string> files;
    for (const auto& entry : *entries) {
        files[entry.name] = entry.bytes;
    }
    ASSERT_EQ(files.size(), 3u);
    ASSERT_EQ(files.count("project.json"), 1u);

    LumarekDataModel::LoadContext context;
    // The project is loaded from the export folder, while project.json and the body bytes are
    // taken from the archive, so the two have to agree.
    ASSERT_EQ(Ka::Ldm::createLoadContext(folder.string(), LumarekDataModel::eSingleFile, context), 0);
    Json::Value stored;
    Json::Reader().parse(files["project.json"], stored);
    LumarekDataModel::LumarekUniqueId rootId;
    // Loading starts from an object id, and the test does not know the one given during the
    // export, so it takes the id of the stored object whose type is Project.
    for (const Json::Value& object : stored["data"]) {
        if (object["type"].asString() == "Project") {
            ASSERT_TRUE(rootId.assign(object["id"].asString()));
        }
    }
    LumarekDataModel::Project project;
    LumarekDataModel::MessageLog messages;
    ASSERT_EQ(Ka::Ldm::readObject(context, project, rootId, &messages,
                                  LumarekDataModel::LoadOptions()),
              0);
    EXPECT_TRUE(messages.errors.empty());

    ASSERT_EQ(project.ApplicationData_.elements.size(), 1u);
    const LumarekDataModel::ApplicationData built = Ka::Morvane::buildAnnotationsData(design.component());
    EXPECT_EQ(displayUnitsJson(*project.ApplicationData_.elements.front()), displayUnitsJson(built));
    EXPECT_EQ(project.ApplicationData_.elements.front()->Name, built.Name);

    // One geometry per body, its data file in the archive holding the body's bytes.
    ASSERT_EQ(project.Geometry_.elements.size(), 2u);
    std::set<std::string> bodies;
    for (const auto& geometry : project.Geometry_.elements) {
        // The data model's own path text joins with backslashes.
        const std::string& path = geometry->ExternalGeometry.filePath;
        // Takes what follows the last slash of either kind. Without one, find_last_of gives npos,
        // and npos + 1 wraps to 0, so the whole text is used.
        const std::string dataFile = path.substr(path.find_last_of("/\\") + 1);
        // The test has to stop here on a miss, because files[dataFile] further down would insert
        // an empty entry for an unknown name.
        ASSERT_EQ(files.count(dataFile), 1u) << dataFile;
        // extension() includes its dot, so substr(1) removes it: "Mesh.obj" gives "obj", and the
        // data file is named by the id followed by ".file.obj".
        EXPECT_EQ(dataFile, geometry->ExternalGeometry.getId().toString() + ".file." +
                                bfs::path(geometry->Filename).extension().string().substr(1));
        bodies.insert(geometry->Filename + ":" + files[dataFile]);
    }
    EXPECT_EQ(bodies, (std::set<std::string>{"Mesh.obj:mesh geometry", "Solid.brep:solid geometry"}));
    ASSERT_EQ(project.ProblemDefinitionStudies.elements.size(), 1u);
    EXPECT_EQ(project.ProblemDefinitionStudies.elements.front()->DesignationsAssignment.elements.size(), 2u);
}

} // namespace
