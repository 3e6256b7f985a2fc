// Loading the object arrays of catalogue classes from relationships: every failure with its code,
// text and the array's context, and relationships that lead back to an object being loaded.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/ProjectLoading.h"
#include "support/ProjectFiles.h"

using namespace LumarekDataModel;
using ProjectFiles::allMessages;
using ProjectFiles::idOf;
using ProjectFiles::parse;

namespace {

// An id has no class of its own; a test gives it one when it fills the cache. missingId stays out
// of the cache for the failure table but holds a pressure load in a later test, where windId holds
// a force load.
const char* const studyId = "3c1f5e20-7a00-4b00-8c00-000000000001";
const char* const forceId = "3c1f5e20-7a00-4b00-8c00-0000000000a1";
const char* const missingId = "3c1f5e20-7a00-4b00-8c00-0000000000a2";
const char* const materialId = "3c1f5e20-7a00-4b00-8c00-0000000000a3";
const char* const windId = "3c1f5e20-7a00-4b00-8c00-0000000000a4";

// Objects held in the load context's cache, as a project folder's files give them; any other id
// is looked up in a folder that does not exist.
struct CachedProject {
    LoadContext context{"C:\\projects\\absent", eFilePerObject};
    MessageLog log;
    LoadOptions options;

    // Both JSON arguments are pasted in as raw text, so a test can pass malformed shapes as easily
    // as good ones. The id serves as cache key and as the "id" in the JSON; a test that needs the
    // two to differ has to write to jsonCache itself.
    void object(const std::string& objectId, const std::string& type, const std::string& attributes = "{}",
                const std::string& relationships = "")
    {
        std::string json = "{\"id\": \"" + objectId + "\", \"type\": \"" + type + "\", \"attributes\": " + attributes;
        // With no text given, the member is left out altogether instead of being written as an
        // empty object. The first test depends on this to get an object that has no relationships
        // at all.
        if (!relationships.empty()) {
            json += ", \"relationships\": " + relationships;
        }
        context.jsonCache[objectId] = parse(json + "}");
    }
};

// The arguments are not escaped or checked, which lets the failure table pass an id such as load#1
// through unchanged.
std::string entry(const std::string& entryId, const std::string& type)
{
    return "{\"id\": \"" + entryId + "\", \"type\": \"" + type + "\"}";
}

// A relationships object whose "loads" holds the entries.
std::string loads(const std::vector<std::string>& entries)
{
    // Two entries a and b give {"loads": {"data": [a, b]}}. Each entry is pasted verbatim, so an
    // entry without "id" or "type" can be built as well.
    std::string json = "{\"loads\": {\"data\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        json += (i > 0 ? ", " : "") + entries[i];
    }
    return json + "]}}";
}

// One row is one project: what the study's relationships say, and what the load must return,
// report and leave behind. The code is expected twice, as the return value and as the code of the
// first error.
struct FailureRow {
    const char* situation;
    std::string relationships;
    int code;
    std::string text;
    std::string context; // the array's context type name
    // Entries are read in order and those before the failing one stay in the array, so a row with
    // a good force load first expects 1 and a row that fails on its first entry expects 0.
    std::size_t elementsLeft;
};

} // namespace

TEST(CatalogueRelationshipLoading, AStudyWithoutRelationshipsAsksItsLoadsInVain)
{
    CachedProject project;
    project.object(studyId, "ProblemDefinitionStudySimulation");
    ProblemDefinitionStudySimulation study;
    // The array is called directly here, not through readObject, so the descriptor of the study's
    // property has to be built by hand.
    const PropertyDescriptor descriptor{"Loads", "Loads", "Loads", 0, ePropertyObjectsArray, false, nullptr};
    // The study is in the cache, so the lookup of the owner succeeds and the code can only be
    // about its absent relationships.
    EXPECT_EQ(study.Loads.readRelationship(project.context, descriptor, idOf(studyId), &project.log, &project.options),
              -9996);
    ASSERT_EQ(project.log.errors.size(), 1u);
    EXPECT_EQ(project.log.errors[0].text, std::string("Cannot find relationships for object: ") + studyId);
    // The message carries the array's type and an empty object id; the owner's id appears in the
    // text alone.
    EXPECT_EQ(project.log.errors[0].typeName, "LumarekObjectsArray<LoadBase>");
    EXPECT_EQ(project.log.errors[0].objectId, "");
    // A failed load must leave the state at eNew, so that the array is not taken for a loaded one
    // that happens to be empty.
    EXPECT_EQ(study.Loads.state, eNew);
}

TEST(CatalogueRelationshipLoading, EachFailureOfAStudysLoadsEndsTheLoadWithItsCodeAndText)
{
    const std::string owner = studyId;
    const std::string loadBase = "LumarekObjectsArray<LoadBase>";
    // The type name the array reports follows its content: once a force load has been read into
    // it, the name says ForceLoad instead of LoadBase. Rows whose first entry is a good force load
    // therefore expect this context.
    const std::string afterForce = "LumarekObjectsArray<ForceLoad>";
    // The rows also fix the order of the checks. The id load#1 gives -9978 for PressureLoad and
    // for the unknown WindLoad alike, so the id is judged before the class. In the last row the
    // study names itself, yet the result is the type mismatch -9987 and not the cycle error -9990,
    // so the type is judged before the load path.
    const std::vector<FailureRow> rows = {
        {"member without \"data\"", "{\"loads\": {\"entries\": []}}", -9995,
         "Incorrect syntax in relationships: " + owner, loadBase, 0},
        {"member null", "{\"loads\": null}", -9995, "Incorrect syntax in relationships: " + owner, loadBase, 0},
        {"\"data\" an object", "{\"loads\": {\"data\": " + entry(forceId, "ForceLoad") + "}}", -9995,
         "Incorrect syntax in relationships. \"data\" is not an array: " + owner, loadBase, 0},
        {"\"data\" null", "{\"loads\": {\"data\": null}}", -9995,
         "Incorrect syntax in relationships. \"data\" is not an array: " + owner, loadBase, 0},
        {"entry without \"type\"", loads({entry(forceId, "ForceLoad"), "{\"id\": \"" + std::string(missingId) + "\"}"}),
         -9995, "Incorrect syntax in relationships. \"data\" array has missing \"id\" or \"type\" member: " + owner,
         afterForce, 1},
        {"entry without \"id\"", loads({"{\"type\": \"ForceLoad\"}"}), -9995,
         "Incorrect syntax in relationships. \"data\" array has missing \"id\" or \"type\" member: " + owner,
         loadBase, 0},
        {"id that is no id", loads({entry("load#1", "PressureLoad")}), -9978, "Invalid ObjectId: \"load#1\"", loadBase,
         0},
        {"id that is no id, of an unknown class", loads({entry("load#1", "WindLoad")}), -9978,
         "Invalid ObjectId: \"load#1\"", loadBase, 0},
        {"object file missing", loads({entry(missingId, "ForceLoad")}), -9994,
         std::string("Cannot get object: \"") + missingId + ".json\"", loadBase, 0},
        {"a material among the loads", loads({entry(forceId, "ForceLoad"), entry(materialId, "Material")}), -9987,
         "Error while reading object of type 'Material' from .json file. C++ type doesn't match type from .json. "
         "Object has been skipped.",
         afterForce, 1},
        {"a study among the loads", loads({entry(studyId, "ProblemDefinitionStudySimulation")}), -9987,
         "Error while reading object of type 'ProblemDefinitionStudySimulation' from .json file. C++ type doesn't "
         "match type from .json. Object has been skipped.",
         loadBase, 0},
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE(row.situation);
        // A new project for each row keeps the cache and the log of one row out of the next;
        // errors[0] below would otherwise belong to an earlier row.
        CachedProject project;
        project.object(studyId, "ProblemDefinitionStudySimulation", "{\"Name\": \"Static\"}", row.relationships);
        // The force load and the material are cached for every row, whether it names them or not.
        // missingId is not, so the row that names it has to look in the absent folder and fails
        // with -9994.
        project.object(forceId, "ForceLoad", "{\"Magnitude\": 10}");
        project.object(materialId, "Material");
        ProblemDefinitionStudySimulation study;
        const int code = Ka::Ldm::readObject(project.context, study, idOf(studyId), &project.log, project.options);
        EXPECT_EQ(code, row.code);
        // errors[0] is read next, so an empty log has to stop the test here. An ASSERT leaves the
        // whole test, which means that the remaining rows are not run either.
        ASSERT_FALSE(project.log.errors.empty());
        // Only the first error is compared. Further messages that follow it are neither expected
        // nor forbidden.
        const LumarekMessage& first = project.log.errors[0];
        EXPECT_EQ(first.code, row.code);
        EXPECT_EQ(first.text, row.text);
        EXPECT_EQ(first.typeName, row.context);
        EXPECT_EQ(first.objectId, "");
        EXPECT_EQ(study.Loads.elements.size(), row.elementsLeft) << allMessages(project.log);
        EXPECT_EQ(study.Loads.state, eNew);
        // The study's other members load all the same.
        EXPECT_EQ(study.Name, "Static");
    }
}

// The middle one of three entries fails: its "Magnitude" is a text where a number belongs. The
// force load before it stays in the array, and the one after it is not reached although it is
// valid, so the array ends with one element.
TEST(CatalogueRelationshipLoading, AnElementWhoseReadFailsEndsTheLoadWithItsOwnCodeOnly)
{
    CachedProject project;
    project.object(studyId, "ProblemDefinitionStudySimulation", "{}",
                   loads({entry(forceId, "ForceLoad"), entry(missingId, "PressureLoad"), entry(windId, "ForceLoad")}));
    project.object(forceId, "ForceLoad");
    project.object(missingId, "PressureLoad", "{\"Magnitude\": \"strong\"}");
    project.object(windId, "ForceLoad");
    ProblemDefinitionStudySimulation study;
    const int code = Ka::Ldm::readObject(project.context, study, idOf(studyId), &project.log, project.options);
    // Any negative code passes, because the code comes from the element's own read and not from
    // the array.
    EXPECT_LT(code, 0);
    ASSERT_FALSE(project.log.errors.empty());
    // The pressure load reported it; the array adds no message of its own.
    EXPECT_EQ(project.log.errors[0].objectId, missingId) << allMessages(project.log);
    // rfind with position 0 can match only at the very start, so npos means that the type name
    // does not begin with the array prefix. Every error is checked, not just the first.
    for (const LumarekMessage& message : project.log.errors) {
        EXPECT_EQ(message.typeName.rfind("LumarekObjectsArray<", 0), std::string::npos) << message.text;
    }
    ASSERT_EQ(study.Loads.elements.size(), 1u);
    EXPECT_EQ(study.Loads.elements[0]->getId().toString(), forceId);
    EXPECT_EQ(study.Loads.state, eNew);
}

// WindLoad is the unknown class and stands first, so the force load after it shows that the load
// goes on past the note. The result is 0 and the note goes to infos, not to errors.
TEST(CatalogueRelationshipLoading, AnUnknownClassIsNotedAndLoadedAsTheElementType)
{
    CachedProject project;
    project.object(studyId, "ProblemDefinitionStudySimulation", "{}",
                   loads({entry(windId, "WindLoad"), entry(forceId, "ForceLoad")}));
    project.object(windId, "WindLoad", "{\"Name\": \"Gust\", \"GustFactor\": 1.4}");
    project.object(forceId, "ForceLoad");
    ProblemDefinitionStudySimulation study;
    ASSERT_EQ(Ka::Ldm::readObject(project.context, study, idOf(studyId), &project.log, project.options), 0)
        << allMessages(project.log);
    ASSERT_FALSE(project.log.infos.empty());
    const LumarekMessage& note = project.log.infos[0];
    EXPECT_EQ(note.code, 3);
    // The text names two objects: windId in the parentheses is the element, while the id at the
    // end is that of the study that owns the array.
    EXPECT_EQ(note.text, std::string("Type 'WindLoad' (") + windId +
                             ") is unknown for LumarekDataModel library version 14.160.5. Object has been loaded as "
                             "'LoadBase' type, unknown data will not be modified. Object id: '" + studyId + "'");
    EXPECT_EQ(note.typeName, "LumarekObjectsArray<LoadBase>");
    ASSERT_EQ(study.Loads.elements.size(), 2u);
    // The element is a LoadBase in C++ but still answers with the class name from its JSON. "Name"
    // is a property of LoadBase and is read as usual; "GustFactor" is not, and belongs to the
    // unknown data that the note speaks of.
    EXPECT_STREQ(study.Loads.elements[0]->getTypeName(), "WindLoad");
    EXPECT_EQ(study.Loads.elements[0]->Name, "Gust");
    EXPECT_STREQ(study.Loads.elements[1]->getTypeName(), "ForceLoad");
    EXPECT_EQ(study.Loads.state, eLoaded);
}

// An entry whose object JSON holds another id than the entry's: the object would take that id,
// whose own file the project lacks. A class this library lacks ends the load as a known one does,
// instead of loading and then saving relationships that name files it never read.
// (A class this library lacks also ends it when the other id's file is there, or the JSON has no id:
// see AnUnknownClassWhoseJsonNamesAnotherObjectOrNoneEndsTheLoad.)
TEST(CatalogueRelationshipLoading, AnObjectWhoseJsonHoldsAnotherIdEndsTheLoadForKnownAndUnknownClasses)
{
    for (const char* type : {"ForceLoad", "WindLoad"}) {
        CachedProject project;
        project.object(studyId, "ProblemDefinitionStudySimulation", "{}", loads({entry(windId, type)}));
        // The entry and the cache key say windId while the JSON inside says missingId. The helper
        // of the project cannot produce this, as it writes one id to both places.
        Json::Value other = parse("{\"id\": \"" + std::string(missingId) + "\", \"type\": \"" + type +
                                  "\", \"attributes\": {}}");
        project.context.jsonCache[windId] = other;
        ProblemDefinitionStudySimulation study;
        // The same code is demanded for the known ForceLoad and the unknown WindLoad, so the two
        // ways of loading cannot drift apart unnoticed.
        EXPECT_EQ(Ka::Ldm::readObject(project.context, study, idOf(studyId), &project.log, project.options),
                  eErrorObjectFileNotFound)
            << type << "\n" << allMessages(project.log);
        // Some message has to name the id found inside the JSON, not merely the id of the entry;
        // that is the one a maintainer of the project needs to find the mismatch.
        EXPECT_NE(allMessages(project.log).find(missingId), std::string::npos) << type << "\n" << allMessages(project.log);
    }
}

// The kept data of a class this library lacks is written back under the id its JSON gives: another
// object's (whose file the next save would replace) or a fresh one would not be the entry's.
TEST(CatalogueRelationshipLoading, AnUnknownClassWhoseJsonNamesAnotherObjectOrNoneEndsTheLoad)
{
    const std::string otherObject = std::string("{\"id\": \"") + forceId + "\", \"type\": \"WindLoad\", \"attributes\": {}}";
    // The variants differ only in the "id" member: the first one gives the id of another object,
    // the second one has no such member.
    for (const std::string& json : {otherObject, std::string("{\"type\": \"WindLoad\", \"attributes\": {}}"),
                                    std::string("{\"id\": \"\", \"type\": \"WindLoad\", \"attributes\": {}}")}) {
        CachedProject project;
        project.object(studyId, "ProblemDefinitionStudySimulation", "{}", loads({entry(windId, "WindLoad")}));
        // The other object is present in the cache, so the first variant cannot fail merely
        // because the id in its JSON leads nowhere.
        project.object(forceId, "ForceLoad");
        project.context.jsonCache[windId] = parse(json);
        ProblemDefinitionStudySimulation study;
        EXPECT_EQ(Ka::Ldm::readObject(project.context, study, idOf(studyId), &project.log, project.options),
                  eErrorObjectFileNotFound)
            << json << "\n" << allMessages(project.log);
        // The shared error code alone would not tell this failure from a plain missing file, so
        // the beginning of the message is looked for too.
        EXPECT_NE(allMessages(project.log).find(std::string("Cannot load ") + windId + ".json: it holds the object"),
                  std::string::npos)
            << json << "\n" << allMessages(project.log);
    }
}

namespace {

// Injection locations and visual surfaces hold attributes, and are attributes themselves.
const char* const locationA = "3c1f5e20-7a00-4b00-8c00-0000000000b1";
const char* const surfaceB = "3c1f5e20-7a00-4b00-8c00-0000000000b2";
const char* const locationC = "3c1f5e20-7a00-4b00-8c00-0000000000b3";
const char* const surfaceD = "3c1f5e20-7a00-4b00-8c00-0000000000b4";

// The word occurs at two places in an object's JSON. At the top level "attributes" holds the plain
// values; the one built here goes inside "relationships" and holds the entries of the "Attributes"
// array.
std::string attributes(const std::vector<std::string>& entries)
{
    std::string json = "{\"attributes\": {\"data\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        json += (i > 0 ? ", " : "") + entries[i];
    }
    return json + "]}}";
}

// The parameter is a std::string so that == compares the characters; two const char pointers would
// be compared by address. An id not listed here counts as an injection location, so a new surface
// id has to be added.
const char* classOf(const std::string& objectId)
{
    return objectId == surfaceB || objectId == surfaceD ? "VisualSurface" : "InjectionLocation";
}

// Each object names the next ones in its "Attributes".
void chain(CachedProject& project, const std::vector<std::pair<std::string, std::vector<std::string>>>& links)
{
    // Only the objects on the left of a link are cached. A target without a link of its own, such
    // as surfaceD in the last test, has to be added separately or its load fails.
    for (const auto& link : links) {
        std::vector<std::string> entries;
        for (const std::string& target : link.second) {
            entries.push_back(entry(target, classOf(target)));
        }
        project.object(link.first, classOf(link.first), "{}", attributes(entries));
    }
}

} // namespace

TEST(CatalogueRelationshipLoading, ACycleOfRelationshipsEndsTheLoadWithTheCycleError)
{
    // Each chain starts and closes at locationA, the object that the test loads, after one, two or
    // three steps. One ring thus closes in the root's own array, the others in an array further
    // down.
    const std::vector<std::pair<const char*, std::vector<std::pair<std::string, std::vector<std::string>>>>> cycles = {
        {"an object naming itself", {{locationA, {locationA}}}},
        {"two objects naming each other", {{locationA, {surfaceB}}, {surfaceB, {locationA}}}},
        {"three objects in a ring", {{locationA, {surfaceB}}, {surfaceB, {locationC}}, {locationC, {locationA}}}},
    };
    for (const auto& cycle : cycles) {
        SCOPED_TRACE(cycle.first);
        CachedProject project;
        chain(project, cycle.second);
        InjectionLocation root;
        EXPECT_EQ(Ka::Ldm::readObject(project.context, root, idOf(locationA), &project.log, project.options), -9990);
        // The whole log is searched because the cycle is found at the deepest object, and the test
        // does not fix where its message stands among the others.
        bool reported = false;
        for (const LumarekMessage& message : project.log.errors) {
            reported = reported || (message.code == -9990 && message.objectId == locationA &&
                                    message.text == std::string("Relationship cycle: object \"") + locationA +
                                                        "\" is already being loaded");
        }
        EXPECT_TRUE(reported) << allMessages(project.log);
        // Objects are taken off the load path on failure as well. An id left behind could make a
        // later load with the same context look like a cycle.
        EXPECT_TRUE(project.context.loadPath.empty());
    }
}

TEST(CatalogueRelationshipLoading, AnObjectReachedAlongTwoPathsLoadsOnEach)
{
    // A names B and C, both of which name D; D is also named twice by C.
    CachedProject project;
    // surfaceD is reached three times, but at no time while it is itself being loaded. Repetition
    // alone must therefore not be mistaken for a cycle.
    chain(project, {{locationA, {surfaceB, locationC}}, {surfaceB, {surfaceD}}, {locationC, {surfaceD, surfaceD}}});
    project.object(surfaceD, "VisualSurface");
    InjectionLocation root;
    ASSERT_EQ(Ka::Ldm::readObject(project.context, root, idOf(locationA), &project.log, project.options), 0)
        << allMessages(project.log);
    EXPECT_TRUE(project.log.errors.empty()) << allMessages(project.log);
    ASSERT_EQ(root.Attributes.elements.size(), 2u);
    // The elements are held by a base pointer, so a cast is needed to reach their own
    // "Attributes". It gives null for another class, which the ASSERT catches before the pointers
    // are used.
    auto surface = std::dynamic_pointer_cast<VisualSurface>(root.Attributes.elements[0]);
    auto location = std::dynamic_pointer_cast<InjectionLocation>(root.Attributes.elements[1]);
    ASSERT_TRUE(surface && location);
    ASSERT_EQ(surface->Attributes.elements.size(), 1u);
    // locationC names surfaceD twice but holds it once: a repeated id within one array gives one
    // element.
    ASSERT_EQ(location->Attributes.elements.size(), 1u);
    // Both branches must hold surfaceD, compared by id; whether they share one instance is left
    // open.
    EXPECT_EQ(surface->Attributes.elements[0]->getId().toString(), surfaceD);
    EXPECT_EQ(location->Attributes.elements[0]->getId().toString(), surfaceD);
    EXPECT_EQ(root.Attributes.state, eLoaded);
    EXPECT_EQ(location->Attributes.state, eLoaded);
}
