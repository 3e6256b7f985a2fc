/*
 * Reads object arrays and pointers whose elements stand inline in the JSON, and checks which class
 * each element becomes, what read returns and what it logs. The input is put together as text by
 * element, turned into a LumarekJson by parse, and read with the context, log and options that
 * Reading holds. Arrays and pointers part ways when no class is named: an array falls back on its
 * element type, while a pointer reports an error. An array that meets a bad element keeps the good
 * ones but does not become loaded.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/containers/LumarekObjectsArrayImpl.h"
#include "datamodel/containers/LumarekPtrImpl.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageLog.h"

using namespace LumarekDataModel;

namespace {

// Uses EXPECT_TRUE because GoogleTest's fatal assertions work only in functions that return void.
// After bad input the function goes on and returns whatever value the parser left, with the
// parser's message in the test output.
LumarekJson parse(const std::string& text)
{
    Json::CharReaderBuilder builder;
    Json::Value value;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors;
    return LumarekJson(value);
}

// One inline element: its id, and the class it names when className is not null.
std::string element(const char* idText, const char* className)
{
    std::string text = std::string("{\"id\": \"") + idText + "\", \"attributes\": {}";
    // Without a class name the key is left out altogether, which is a different input from a key
    // with an empty name.
    if (className != nullptr) {
        text += std::string(", \"LumarekDerivedTemplateName\": \"") + className + "\"";
    }
    return text + "}";
}

const char* const firstId = "7d1c3f00-2222-4ccc-9ddd-000000000001";
const char* const secondId = "7d1c3f00-2222-4ccc-9ddd-000000000002";
const char* const thirdId = "7d1c3f00-2222-4ccc-9ddd-000000000003";

// The elements' own JSON is in the project too: each element's read checks it for unknown data.
struct Reading {
    LoadContext context{"C:\\projects\\p", eFilePerObject};
    MessageLog log;
    LoadOptions options;

    // Caches all three ids whichever of them a test uses, with the same empty attributes that
    // element writes, so that the log should hold only the errors a test provokes.
    Reading()
    {
        for (const char* idText : {firstId, secondId, thirdId}) {
            Json::Value stored(Json::objectValue);
            stored["id"] = idText;
            stored["attributes"] = Json::Value(Json::objectValue);
            context.jsonCache[idText] = stored;
        }
    }
};

} // namespace

TEST(InlineArrayReading, ElementsAreCreatedByTheClassTheyNameOrAsTheElementType)
{
    Reading reading;
    LumarekObjectsArray<LoadBase> loads;
    // Covers an exact name, no name and a name in lower case. "transientpressureload" still gives
    // a TransientPressureLoad, so the lookup ignores case.
    const LumarekJson json = parse("[" + element(firstId, "ForceLoad") + ", " + element(secondId, nullptr) + ", " +
                                   element(thirdId, "transientpressureload") + "]");
    EXPECT_EQ(loads.read(reading.context, json, &reading.log, &reading.options), 0);
    ASSERT_EQ(loads.elements.size(), 3u);
    EXPECT_STREQ(loads.elements[0]->getTypeName(), "ForceLoad");
    EXPECT_STREQ(loads.elements[1]->getTypeName(), "LoadBase");
    EXPECT_STREQ(loads.elements[2]->getTypeName(), "TransientPressureLoad");
    EXPECT_EQ(loads.elements[0]->getId().toString(), firstId);
    EXPECT_EQ(loads.state, eLoaded);
    EXPECT_EQ(loads.folder, "C:\\projects\\p");

    // Read again: the same ids are not appended twice.
    EXPECT_EQ(loads.read(reading.context, json, &reading.log, &reading.options), 0);
    EXPECT_EQ(loads.elements.size(), 3u);
}

TEST(InlineArrayReading, AnElementOfTheWrongClassIsReportedAndSkipped)
{
    Reading reading;
    LumarekObjectsArray<PairFloat64> curve;
    const LumarekJson json = parse("[" + element(firstId, nullptr) + ", " + element(secondId, "Sphere") + "]");
    EXPECT_EQ(curve.read(reading.context, json, &reading.log, &reading.options), -9987);
    ASSERT_EQ(curve.elements.size(), 1u);
    ASSERT_EQ(reading.log.errors.size(), 1u);
    EXPECT_EQ(reading.log.errors[0].code, -9987);
    EXPECT_EQ(reading.log.errors[0].text, "Error while reading object of type 'Sphere' from .json file. C++ type "
                                          "doesn't match type from .json. Object has been skipped.");
    EXPECT_EQ(reading.log.errors[0].typeName, "LumarekObjectsArray<PairFloat64>");
    // One skipped element is enough to keep the array out of the loaded state, although the good
    // element stays in it. Callers have to look at the return code or the state, not at whether
    // elements arrived.
    EXPECT_EQ(curve.state, eNew);
}

TEST(InlineArrayReading, AnUncreatableElementIsReportedAndTheOthersStay)
{
    Reading reading;
    LumarekObjectsArray<LoadBase> loads;
    const LumarekJson json = parse("[" + element(firstId, "PressureLoad") + ", " + element(secondId, "NoSuchLoad") +
                                   ", " + element(thirdId, "GravityLoad") + "]");
    // A name that no class answers to has a code of its own here, -10000, against -9987 for a
    // class that does not fit. The elements before and after the bad one are both kept, so reading
    // goes on past a failure.
    EXPECT_EQ(loads.read(reading.context, json, &reading.log, &reading.options), -10000);
    EXPECT_EQ(loads.elements.size(), 2u);
    ASSERT_EQ(reading.log.errors.size(), 1u);
    EXPECT_EQ(reading.log.errors[0].text, "Cannot create object of \"NoSuchLoad\" type.");
    // The array is declared for LoadBase, yet the log names it after PressureLoad, the class of
    // its first element.
    EXPECT_EQ(reading.log.errors[0].typeName, "LumarekObjectsArray<PressureLoad>");
    EXPECT_EQ(loads.state, eNew);
}

TEST(InlineArrayReading, AValueThatIsNotAnArrayLoadsNothing)
{
    for (const char* text : {"{}", "5", "null", "[]"}) {
        SCOPED_TRACE(text);
        for (std::uint32_t partialLoad : {0u, 1u, 2u}) {
            Reading reading;
            reading.options.partialLoad = partialLoad;
            LumarekObjectsArray<PairFloat64> curve;
            EXPECT_EQ(curve.read(reading.context, parse(text), &reading.log, &reading.options), 0);
            EXPECT_TRUE(curve.elements.empty());
            // Runs 4 texts with 3 settings, 12 reads in all. The state depends on partialLoad and
            // not on the text: 0 gives eLoaded, 1 and 2 give ePartiallyLoaded.
            EXPECT_EQ(curve.state, partialLoad == 0 ? eLoaded : ePartiallyLoaded);
        }
    }
}

TEST(InlinePointerReading, TheTargetIsTheClassTheValueNames)
{
    Reading reading;
    LumarekPtr<GeometryIdealizationBase> limit;
    EXPECT_EQ(limit.read(reading.context, parse(element(firstId, "Sphere")), &reading.log, &reading.options), 0);
    ASSERT_TRUE(limit.target);
    EXPECT_STREQ(limit.target->getTypeName(), "Sphere");
    EXPECT_EQ(limit.state, eLoaded);

    // No class named, an unknown one, or one that is not a T: a load and a save would lose the
    // target, so it is reported, and the pointer is left empty.
    for (const char* className : {static_cast<const char*>(nullptr), "PairFloat64", "NoSuchShape"}) {
        SCOPED_TRACE(className == nullptr ? "(none)" : className);
        Reading failing;
        // Gives the pointer an old target first, so the test can tell that a failed read clears
        // it. A Sphere left behind would look like the result of the read.
        limit.target = std::make_shared<Sphere>();
        const int code = limit.read(failing.context, parse(element(firstId, className)), &failing.log, &failing.options);
        // A pointer uses one code for all three cases, whereas an array has a separate one for an
        // unknown class.
        EXPECT_EQ(code, -9987);
        EXPECT_FALSE(limit.target);
        ASSERT_EQ(failing.log.errors.size(), 1u);
        const std::string type = className == nullptr ? "" : className;
        EXPECT_EQ(failing.log.errors[0].text, "Error while reading object of type \"" + type +
                                                  "\" from .json file. C++ type doesn't match type from .json. Object has "
                                                  "been skipped.");
        EXPECT_EQ(failing.log.errors[0].typeName, "LumarekPtr<GeometryIdealizationBase>");
        EXPECT_EQ(failing.log.errors[0].objectId, "");
    }

    // A null value says there is no target.
    Reading empty;
    limit.target = std::make_shared<Sphere>();
    EXPECT_EQ(limit.read(empty.context, parse("null"), &empty.log, &empty.options), 0);
    EXPECT_FALSE(limit.target);
    EXPECT_TRUE(empty.log.errors.empty());
}
