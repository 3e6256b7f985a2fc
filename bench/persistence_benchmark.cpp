// Reads and writes a generated project folder of 10,000 objects and sets each time against the time
// jsoncpp alone takes to parse the same files ("x_jsoncpp_parse": how many parses one run costs).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <json/reader.h>

#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/PropertyAccess.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/SaveContext.h"
#include "datamodel/core/ValueConversions.h"
#include "datamodel/enums/LumarekEnums.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Uuid.h"

namespace {

using namespace LumarekDataModel;

// Builds one project in memory, saves it with one file per object, and times three jobs on it: a
// plain jsoncpp parse, a full read and a full write. The first call of project() creates the
// folder and measures the parse time that the other two jobs are divided by. Item, ItemList and
// Root supply the object model, and ItemList turns the root's relationship entries into items and
// back. The folder has to be saved before its files are listed, and listed before the parse is
// timed.
constexpr int kObjectCount = 10000;

class Item : public LumarekUniqueObject {
public:
    Item() : LumarekUniqueObject("Item") {}
    Item(const Item&) = default;
    const char* getTypeName() const override { return "Item"; }
    std::shared_ptr<LumarekObject> clone() const override { return std::shared_ptr<LumarekObject>(new Item(*this)); }
    void* getDataBase() override { return this; }
    PropertyTable getPropertyTable() const override { return getStaticPropertyTable(); }
    static PropertyTable getStaticPropertyTable();

    std::string Name;
    BinaryVariableType Kind;
    std::int64_t Count = 0;
    double X = 0;
    double Y = 0;
    double Z = 0;
    bool Active = false;
};

// The root's list of items, loaded through its relationship entry.
class ItemList : public LumarekObject {
public:
    // Finds the owner's entry under the lower-cased property name, so "Items" is looked up as
    // "items", then reads one object for each id in the order of the array. The first failure ends
    // the load with its code and leaves the items read so far in the list.
    int readRelationship(LoadContext& context, const PropertyDescriptor& property, const LumarekUniqueId& ownerId,
                         MessageLog* messages, const LoadOptions* options) override
    {
        const Json::Value relationships = context.getRelationships(ownerId);
        // A missing entry yields a null value, and looping over null does nothing, so an owner
        // without items loads as an empty list. The reference points into relationships, which
        // therefore has to outlive the loop.
        const Json::Value& data = relationships[toLowerCase(property.name)]["data"];
        for (const Json::Value& entry : data) {
            LumarekUniqueId id = LumarekUniqueId::Undefined();
            id.assign(entry["id"].asString());
            LumarekJson json;
            if (context.getObjectJson(id, json) != eOk) {
                return eErrorObjectFileNotFound;
            }
            auto item = std::make_shared<Item>();
            const int code = item->read(context, json, messages, options);
            if (code != eOk) {
                return code;
            }
            // Added after a successful read, so a half-read item never enters the list.
            items.push_back(item);
        }
        setLoaded(false);
        return eOk;
    }
    // Writes each item and then the relationship entry that names it under the owner, and leaves
    // the property itself to the base class. An item that fails to write ends the save at once,
    // before its entry is added.
    int write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages, int indentLevel,
              std::uint32_t saveFlags, const LumarekUniqueId& ownerId, const std::uint8_t* dataFileFlag) override
    {
        for (const auto& item : items) {
            const int code = item->write(descriptor, context, messages, 1, saveFlags, ownerId, dataFileFlag);
            if (code != eOk) {
                return code;
            }
            context.writeRelationship(ownerId, descriptor.name, item->getTypeName(), item->getId(), true, messages,
                                      false);
        }
        return LumarekObject::write(descriptor, context, messages, indentLevel, saveFlags, ownerId, dataFileFlag);
    }

    std::vector<std::shared_ptr<Item>> items;
};

class Root : public LumarekUniqueObject {
public:
    Root() : LumarekUniqueObject("Root") {}
    const char* getTypeName() const override { return "Root"; }
    void* getDataBase() override { return this; }
    PropertyTable getPropertyTable() const override { return getStaticPropertyTable(); }
    static PropertyTable getStaticPropertyTable();

    std::string Name;
    ItemList Items;
};

LUMAREK_PROPERTY_TABLE_BEGIN
const PropertyDescriptor itemProperties[] = {
    LUMAREK_PROPERTY("Name", Item, Name, ePropertyString),
    LUMAREK_PROPERTY("Kind", Item, Kind, ePropertyEnum),
    LUMAREK_PROPERTY("Count", Item, Count, ePropertyInt64),
    LUMAREK_PROPERTY("X", Item, X, ePropertyDouble),
    LUMAREK_PROPERTY("Y", Item, Y, ePropertyDouble),
    LUMAREK_PROPERTY("Z", Item, Z, ePropertyDouble),
    LUMAREK_PROPERTY("Active", Item, Active, ePropertyBool),
    LUMAREK_PROPERTY_TABLE_CLOSE,
};
// The names given here are the ones the list receives in its descriptor, so renaming "Items"
// changes the relationship key that is written and looked up.
const PropertyDescriptor rootProperties[] = {
    LUMAREK_PROPERTY("Name", Root, Name, ePropertyString),
    LUMAREK_PROPERTY("Items", Root, Items, ePropertyObjectsArray),
    LUMAREK_PROPERTY_TABLE_CLOSE,
};
LUMAREK_PROPERTY_TABLE_END

PropertyTable Item::getStaticPropertyTable() { return {itemProperties, &LumarekUniqueObject::getStaticPropertyTable}; }
// Pairs the class's own entries with the base class's table function, which keeps the inherited
// properties reachable.
PropertyTable Root::getStaticPropertyTable() { return {rootProperties, &LumarekUniqueObject::getStaticPropertyTable}; }

// The generated project: written once per process, removed at exit.
struct ProjectFolder {
    // The random part of the name keeps runs at the same time out of each other's folders.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("persistence-bench-" + Ks::OS::createRandomUuid());
    LumarekUniqueId rootId;
    std::vector<std::string> files;
    // The divisor of every reported ratio, in seconds for one parse of all files.
    double jsoncppSeconds = 0;

    // The objects are gone once this returns. The benchmarks find the project again through the
    // folder and rootId alone.
    ProjectFolder()
    {
        Root root;
        rootId = root.getId();
        root.Name = "generated";
        for (int i = 0; i < kObjectCount; ++i) {
            auto item = std::make_shared<Item>();
            item->Name = "item " + std::to_string(i);
            // Cycles through the values 0 to 5, so item 7 gets 1.
            item->Kind.value = static_cast<uint32_t>(i % 6);
            item->Count = i;
            item->X = i * 0.5;
            // Thirds mostly have no short decimal form, unlike the halves in X, so the files hold
            // both short and long numbers.
            item->Y = i / 3.0;
            // The negation is done on an int, so item 0 gets plain zero and not a negative zero.
            item->Z = -i;
            item->Active = i % 2 == 0;
            root.Items.items.push_back(item);
        }
        MessageLog log;
        Ka::Ldm::JsonProjectWriter writer(folder.string(), eFilePerObject, 0);
        writer.save(root, &log);
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            files.push_back(entry.path().string());
        }
        // Has to follow the listing above, since parseAll goes through files.
        jsoncppSeconds = bestOf(3, [this] { parseAll(); });
    }
    ~ProjectFolder()
    {
        // The overload with an error code reports a failed removal without throwing, which a
        // destructor must not do.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // jsoncpp alone: read and parse every file of the folder.
    void parseAll() const
    {
        Json::CharReaderBuilder builder;
        for (const std::string& file : files) {
            std::string content;
            Ks::OS::readFile(utf8ToWide(file), content);
            std::istringstream stream(content);
            Json::Value root;
            std::string errors;
            Json::parseFromStream(builder, stream, &root, &errors);
            // Keeps the compiler from dropping a parse whose result is not used.
            benchmark::DoNotOptimize(root);
        }
    }

    // Returns the shortest of the runs, so a first run slowed by a cold file cache does not set
    // the figure. Times of 0.30, 0.25 and 0.27 give 0.25.
    template <typename Run>
    static double bestOf(int runs, Run run)
    {
        double best = 0;
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            run();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The test for the first run is needed because best starts at 0, which no measured
            // time would undercut.
            best = i == 0 || seconds < best ? seconds : best;
        }
        return best;
    }
};

ProjectFolder& project()
{
    // Built on the first call and destroyed at exit. Each benchmark calls project() ahead of its
    // loop, so the generation is not part of an iteration.
    static ProjectFolder generated;
    return generated;
}

// Takes the seconds summed over all iterations. A total of 2 s over 4 iterations is 0.5 s a run,
// and with a parse time of 0.1 s the ratio is 5.
void reportRatio(benchmark::State& state, double seconds)
{
    const double perRun = seconds / static_cast<double>(state.iterations());
    state.counters["x_jsoncpp_parse"] = perRun / project().jsoncppSeconds;
    // The items plus the root.
    state.counters["objects"] = kObjectCount + 1;
}

void BM_JsoncppParse(benchmark::State& state)
{
    const ProjectFolder& generated = project();
    for (auto _ : state) {
        generated.parseAll();
    }
    state.counters["files"] = static_cast<double>(generated.files.size());
}

// Context, root and log are new in each iteration, so nothing loaded earlier can shorten a later
// read.
void BM_ReadProject(benchmark::State& state)
{
    ProjectFolder& generated = project();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        LoadContext context(generated.folder.string(), eFilePerObject);
        Root root;
        MessageLog log;
        const int code = Ka::Ldm::readObject(context, root, generated.rootId, &log, LoadOptions());
        // The count is compared as well as the code, because a missing relationship entry would
        // load as an empty list and still return eOk.
        if (code != eOk || root.Items.items.size() != kObjectCount) {
            state.SkipWithError("the generated project did not read back");
            return;
        }
        // Taken before the loaded objects go out of scope, so their destruction counts in the
        // library's own iteration time but not in the ratio.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    reportRatio(state, seconds);
}

// Loads the project once, outside the loop, and saves that same root in every iteration.
void BM_WriteProject(benchmark::State& state)
{
    ProjectFolder& generated = project();
    LoadContext context(generated.folder.string(), eFilePerObject);
    Root root;
    MessageLog log;
    Ka::Ldm::readObject(context, root, generated.rootId, &log, LoadOptions());
    // The runs alternate: run 0 goes to "-a", run 1 to "-b", run 2 to "-a" again.
    const std::string targets[] = {generated.folder.string() + "-a", generated.folder.string() + "-b"};
    double seconds = 0;
    int run = 0;
    for (auto _ : state) {
        // The objects were last saved to the other folder, so the folder check writes every one.
        const std::filesystem::path target = targets[run++ % 2];
        const auto start = std::chrono::steady_clock::now();
        Ka::Ldm::JsonProjectWriter writer(target.string(), eFilePerObject, eSaveCheckFolder);
        if (writer.save(root, &log) != eOk) {
            state.SkipWithError("the project could not be written");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The ratio's clock has already been read, so the pause is for the library's own timer,
        // which would otherwise count the removal.
        state.PauseTiming();
        std::error_code ignored;
        // Removes the output so that the next save to this path does not meet the files of an
        // earlier one.
        std::filesystem::remove_all(target, ignored);
        state.ResumeTiming();
    }
    reportRatio(state, seconds);
    state.counters["files"] = static_cast<double>(generated.files.size());
}

BENCHMARK(BM_JsoncppParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteProject)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
