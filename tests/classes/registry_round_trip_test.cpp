/*
 * Fills an object of each registered class that the registry can create with values unlike its
 * defaults, saves it, loads it into a second object, and saves that one again. The two objects
 * must compare equal and the two folders must hold the same files with the same bytes, once per
 * storage mode. Filler walks the descriptor tables and writes members directly, but gives
 * containers their content through their own read method, so that inline reading is exercised too.
 * What Filler cannot fill is collected in its problems list and becomes a test failure instead of
 * passing unnoticed.
 */
#include <cxxabi.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/BinarySerializer.h"
#include "datamodel/core/ExternalFile.h"
#include "datamodel/core/ExternalSerializer.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LumarekDateTime.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/PropertyAccess.h"
#include "datamodel/core/TypeRegistry.h"
#include "datamodel/core/ValueConversions.h"
#include "datamodel/enums/LumarekEnums.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Uuid.h"
#include "support/ClassTables.h"
#include "support/ProjectFiles.h"
#include "support/RegisteredNames.h"
#include "tests/core/TempFolder.h"

using namespace LumarekDataModel;
using ProjectFiles::allMessages;

namespace {

class TextDataSource : public BinaryDataSource {
public:
    // Takes the bytes by value and keeps its own copy, so the source does not depend on the string
    // the caller built it from.
    explicit TextDataSource(std::string bytes) : bytes_(std::move(bytes)) {}
    bool isEmpty() const override { return bytes_.empty(); }
    int writeBinary(const std::string& path) override { return writeTo(path, bytes_); }
    // The option becomes part of the written text, so a lost or changed option shows up as
    // different file bytes. Option 3 with bytes "abc" writes "option 3: abc", where writeBinary
    // writes just "abc".
    int writeText(const std::string& path, std::uint64_t textOption) override
    {
        return writeTo(path, "option " + std::to_string(textOption) + ": " + bytes_);
    }
    // The copy carries the bytes with it, so original and clone can be destroyed in either order.
    std::unique_ptr<BinaryDataSource> clone() const override { return std::make_unique<TextDataSource>(*this); }

private:
    // The data model hands over its own path texts, which the OS layer maps.
    static int writeTo(const std::string& path, const std::string& bytes)
    {
        // Turns the success flag of the OS layer into the int convention of the interface: 0 for
        // written, -1 for failed.
        return Ks::OS::writeFile(utf8ToWide(path), bytes) ? 0 : -1;
    }
    std::string bytes_;
};

// The class a container member holds, from its dynamic type: "LumarekDataModel::LumarekArray<float>"
// gives "float", "LumarekDataModel::LumarekPtr<LumarekDataModel::Geometry>" gives "Geometry".
std::string elementTypeOf(const LumarekObject& container)
{
    int status = 0;
    // __cxa_demangle allocates the buffer with malloc, so it is copied into a std::string and then
    // released with free. On failure it returns null, which free accepts, and the name stays
    // empty.
    char* demangled = abi::__cxa_demangle(typeid(container).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : "";
    std::free(demangled);
    // The first '<' and the last '>' enclose the whole argument list, so an element that is itself
    // a template, such as a std::basic_string, keeps its inner brackets.
    const auto open = name.find('<');
    const auto close = name.rfind('>');
    // A class that is not a template, or a name that could not be demangled, ends here with an
    // empty result. valuesFor then has no values for it, and fillContainer records a problem if
    // the container is a value array.
    if (open == std::string::npos || close == std::string::npos || close <= open) {
        return "";
    }
    std::string element = name.substr(open + 1, close - open - 1);
    // Registered names and enum names are looked up without the namespace. The prefix is removed
    // at the start alone, so names from other namespaces stay as they are.
    const std::string scope = "LumarekDataModel::";
    if (element.compare(0, scope.size(), scope) == 0) {
        element = element.substr(scope.size());
    }
    return element;
}

// Two values of the value array's element type, other than what a new element holds.
Json::Value valuesFor(const std::string& element)
{
    Json::Value values(Json::arrayValue);
    if (element == "double") {
        // 2.5 is exact in binary while -1.0 / 3.0 is not, so the second value comes back equal
        // only if enough digits are written.
        values.append(2.5);
        values.append(-1.0 / 3.0);
    } else if (element == "float") {
        values.append(0.5);
        values.append(-8.25);
    } else if (element == "int") {
        values.append(-3);
        // 2000000000 lies just under the 32-bit limit of 2147483647.
        values.append(2000000000);
    } else if (element == "long" || element == "long long") {
        // A 64-bit integer demangles as "long" or "long long" depending on the platform, so both
        // names lead here. 5000000000 is above 4294967296 and would be damaged by any step through
        // 32 bits.
        values.append(Json::Int64(5000000000LL));
        values.append(Json::Int64(-7));
    } else if (element == "bool") {
        values.append(true);
        // The demangled name of std::string differs between standard libraries, so a part of it is
        // matched instead of the whole.
        values.append(false);
    } else if (element.find("basic_string") != std::string::npos) {
        values.append("first \"quoted\"");
        values.append("second\twith a tab");
    } else if (element == "LumarekUniqueId") {
        values.append(Ks::OS::createRandomUuid());
        values.append(Ks::OS::createRandomUuid());
    } else if (const LumarekEnumInfo* info = findLumarekEnumInfo(element)) {
        // Enum values are passed by name, taken from the last entry and the middle one. With five
        // entries these are indexes 4 and 2.
        values.append(info->entries[info->count - 1].name);
        values.append(info->entries[info->count / 2].name);
    }
    // An element type that matched no branch gives an empty array, which the caller must treat as
    // "not supported".
    return values;
}

// Fills an object with values that differ from its defaults, one of each kind its tables hold, and
// gives its containers related objects read inline through the context.
class Filler {
public:
    // Keeps a reference, so the folder must outlive the filler. The test declares the folder first
    // for that reason.
    explicit Filler(const TempFolder& sources) : sources_(sources) {}

    // Goes through the descriptor lists level by level. An embedded object comes back here through
    // fillProperty, so its own members are filled as well.
    void fill(LumarekObject& object)
    {
        for (const auto& level : ClassTables::descriptorsOf(object)) {
            for (const PropertyDescriptor* d : level) {
                // The id stays as the object was created with it, since the test later asks for
                // the saved object by original->getId().
                if (std::string(d->name) != "Id") {
                    fillProperty(object, *d);
                }
            }
        }
    }

    // Collected here and reported by the test, because the filler goes on with the next property
    // after a problem.
    std::vector<std::string> problems;

private:
    void fillProperty(LumarekObject& object, const PropertyDescriptor& d)
    {
        // Raised for each property, nested ones included, so the kinds that use the counter get a
        // different value per property and two swapped members would be noticed.
        ++counter_;
        switch (d.kind) {
        case ePropertyString:
            // The last two bytes are one non-ASCII character in UTF-8, so the text also covers
            // encoding on the way to the file and back.
            propertyMember<std::string>(object, d) = std::string("text of ") + d.name + " \xc3\xa9";
            break;
        case ePropertyEnum: {
            auto& value = propertyMember<LumarekEnum>(object, d);
            const std::uint32_t old = value.value;
            // Searches downwards from the largest value for one that differs from the current one
            // and has a name. Gaps in the numbering give an empty name and are passed over. If
            // none is found, the old value is put back and the problem recorded.
            for (int v = value.maxValue(); v >= 0; --v) {
                value.value = static_cast<std::uint32_t>(v);
                if (value.value != old && *value.toString(false) != '\0') {
                    return;
                }
            }
            problems.push_back(std::string(d.name) + ": no other named value");
            value.value = old;
            break;
        }
        case ePropertyBool:
            propertyMember<bool>(object, d) = !propertyMember<bool>(object, d);
            break;
        case ePropertyInt8:
            propertyMember<std::int8_t>(object, d) = -7;
            break;
        case ePropertyUInt8:
            // The unsigned values exceed the signed range of the same width, so a signed
            // conversion would show: 200 is above 127, 60000 above 32767, 4000000000 above
            // 2147483647.
            propertyMember<std::uint8_t>(object, d) = 200;
            break;
        case ePropertyInt16:
            propertyMember<std::int16_t>(object, d) = -300;
            break;
        case ePropertyUInt16:
            propertyMember<std::uint16_t>(object, d) = 60000;
            break;
        case ePropertyInt32:
            propertyMember<std::int32_t>(object, d) = -70000 - counter_;
            break;
        case ePropertyUInt32:
            propertyMember<std::uint32_t>(object, d) = 4000000000u + counter_;
            break;
        case ePropertyInt64:
            propertyMember<std::int64_t>(object, d) = -5000000000000LL - counter_;
            break;
        case ePropertyUInt64:
            propertyMember<std::uint64_t>(object, d) = 18000000000000000000ULL + counter_;
            break;
        case ePropertyFloat:
            // Products of 0.1f and thirds mostly have no short decimal form, so these two kinds
            // test whether the written digits restore the exact value.
            propertyMember<float>(object, d) = 0.1f * static_cast<float>(counter_);
            break;
        case ePropertyDouble:
            propertyMember<double>(object, d) = counter_ / 3.0;
            break;
        case ePropertyJson: {
            Json::Value json;
            json["list"].append(counter_);
            json["list"].append("two");
            // An explicit null is a value of its own in JSON and has to survive, unlike a key that
            // is absent.
            json["nested"]["none"] = Json::Value();
            propertyMember<LumarekJson>(object, d) = LumarekJson(json);
            break;
        }
        case ePropertyUniqueId:
            propertyMember<LumarekUniqueId>(object, d).assign(Ks::OS::createRandomUuid());
            break;
        case ePropertyVersion: {
            auto& version = propertyMember<LumarekVersion>(object, d);
            version.major = 2;
            version.minor = 7;
            version.patch = counter_;
            version.text = "2.7." + std::to_string(counter_);
            break;
        }
        case ePropertyDateTime:
            propertyMember<LumarekDateTime>(object, d) = LumarekDateTime{9, 8, 7, 6, 5, 2024};
            break;
        case ePropertyObject:
            fill(propertyMember<LumarekObject>(object, d));
            break;
        case ePropertyObjectsArray:
            fillContainer(propertyMember<LumarekObject>(object, d), d.name);
            break;
        case ePropertyPtr:
            fillContainer(propertyMember<LumarekObject>(object, d), d.name);
            break;
        case ePropertyExternalFile: {
            // The counter in the file name gives each property its own source file. The file has
            // to stay in place until the object has been saved, so its folder lives for the whole
            // round.
            const std::string source = sources_.write("source" + std::to_string(counter_) + ".step", d.name);
            propertyMember<ExternalFile>(object, d).setSourcePath(source);
            break;
        }
        case ePropertyExternalSerializer: {
            const std::string bytes = std::string("serialized ") + d.name;
            // The lambda holds its own copy of the bytes because it can be called long after this
            // function has returned.
            propertyMember<ExternalSerializer>(object, d).serializer = [bytes](const char* path) {
                return Ks::OS::writeFile(utf8ToWide(path), bytes) ? 0 : -1;
            };
            break;
        }
        case ePropertyBinarySerializer: {
            auto& binary = propertyMember<BinarySerializer>(object, d);
            binary.data = std::make_unique<TextDataSource>(std::string("bytes of ") + d.name);
            binary.textOption = 3;
            break;
        }
        default:
            // A kind without a case above fails the test, so a newly added property kind cannot
            // stay at its default unnoticed.
            problems.push_back(std::string(d.name) + ": kind " + std::to_string(d.kind) + " not filled");
        }
    }

    // An object array gets one related object of its element class, a pointer a target, and a value
    // array two values, all read as the JSON of an owner's attributes carries them inline.
    void fillContainer(LumarekObject& container, const std::string& key)
    {
        const std::string element = elementTypeOf(container);
        LumarekJson json;
        if (container.isObjectsArray() || container.isPtr()) {
            const std::string id = Ks::OS::createRandomUuid();
            Json::Value stored(Json::objectValue);
            stored["id"] = id;
            stored["attributes"] = Json::Value(Json::objectValue);
            // The object is put in the cache under its id as well as being written inline. The
            // inline form differs by naming the element class, which tells the reader what to
            // create.
            context_.jsonCache[id] = stored;
            Json::Value inlineElement = stored;
            inlineElement["LumarekDerivedTemplateName"] = element;
            if (container.isPtr()) {
                json = LumarekJson(inlineElement);
            } else {
                Json::Value list(Json::arrayValue);
                list.append(inlineElement);
                json = LumarekJson(list);
            }
        } else {
            const Json::Value values = valuesFor(element);
            if (values.empty()) {
                problems.push_back(key + ": no values for " + element);
                return;
            }
            json = LumarekJson(values);
        }
        MessageLog log;
        LoadOptions options;
        const int code = container.read(context_, json, &log, &options);
        // Logged errors count as a problem even when the returned code is 0.
        if (code != 0 || !log.errors.empty()) {
            problems.push_back(key + ": reading its " + element + " content gave " + std::to_string(code));
        }
    }

    const TempFolder& sources_;
    LoadContext context_{"C:\\sources", eFilePerObject};
    int counter_ = 0;
};

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> filesOf(const TempFolder& folder)
{
    // The map sorts by name, which removes the unspecified order of directory_iterator from the
    // comparison. Entries of the folder itself are listed, without descending into subfolders.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::string name = entry.path().filename().string();
        files[name] = folder.read(name);
    }
    return files;
}

} // namespace

TEST(RegistryRoundTrip, EveryClassFilledWithOtherValuesReadsBackEqualAndWritesTheSameBytes)
{
    for (const std::string& name : RegisteredNames::all()) {
        if (!TypeRegistry::createObject(name)) {
            continue; // the completeness test names what is missing
        }
        // Each mode starts from a newly created object and new folders, so nothing from the first
        // round can satisfy the second.
        for (const EStorageMode mode : {eFilePerObject, eSingleFile}) {
            SCOPED_TRACE(name + (mode == eSingleFile ? " in one file" : " in files per object"));
            TempFolder sources;
            Filler filler(sources);
            std::shared_ptr<LumarekUniqueObject> original = TypeRegistry::createObject(name);
            filler.fill(*original);
            // ADD_FAILURE does not stop the test, so the round trip still runs with whatever could
            // be filled.
            for (const std::string& problem : filler.problems) {
                ADD_FAILURE() << problem;
            }

            TempFolder first;
            MessageLog log;
            // ASSERT_EQ leaves the whole test on failure, so the classes after this one are not
            // tried in that run.
            ASSERT_EQ(Ka::Ldm::JsonProjectWriter(first.path(), mode, eSaveCheckFolder).save(*original, &log, 1), 0)
                << allMessages(log);
            EXPECT_TRUE(log.errors.empty() && log.warnings.empty()) << allMessages(log);

            // A new context, separate from the filler's, so the object has to come from the saved
            // files and not from the filler's cache.
            LoadContext context;
            ASSERT_EQ(Ka::Ldm::createLoadContext(first.path(), mode, context), 0);
            std::shared_ptr<LumarekUniqueObject> loaded = TypeRegistry::createObject(name);
            ASSERT_EQ(Ka::Ldm::readObject(context, *loaded, original->getId(), &log, LoadOptions()), 0)
                << allMessages(log);
            // The log is the one already used for saving, so a message from the first save would
            // be reported here again.
            EXPECT_TRUE(log.errors.empty() && log.warnings.empty()) << allMessages(log);
            // Compared in both directions, so the result cannot hang on which of the two objects
            // does the comparing.
            EXPECT_TRUE(loaded->isEqual(*original, false, false));
            EXPECT_TRUE(original->isEqual(*loaded, false, false));

            TempFolder second;
            ASSERT_EQ(Ka::Ldm::JsonProjectWriter(second.path(), mode, eSaveCheckFolder).save(*loaded, &log, 1), 0)
                << allMessages(log);
            // Compares file names and bytes, which also catches differences that isEqual does not
            // look at.
            EXPECT_EQ(filesOf(second), filesOf(first));
        }
    }
}
