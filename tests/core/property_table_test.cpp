/*
 * Checks how property tables describe a class level by level, and how names, member access and
 * equality follow from them. Small test classes form the chains: Leaf over Sample over Part, with
 * the id level above. A table pairs an array of entries with a getter for the next level up, and
 * the virtual getPropertyTable starts the walk at the object's real class. The comparison tests
 * mostly copy an object, change one thing and call isEqual, while recording members note the calls
 * they receive. The last test builds its entries at run time and reads the facts derived from
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "datamodel/core/DescriptorFacts.h"
#include "datamodel/core/LumarekDateTime.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/LumarekVersion.h"
#include "datamodel/core/PropertyAccess.h"
#include "datamodel/enums/LumarekEnums.h"
#include "tests/core/TestObjectClass.h"

namespace {

using namespace LumarekDataModel;

// A member object that records how it was compared, standing in for the containers and data files.
class RecordingMember : public LumarekObject {
public:
    // Equality rests on content alone. The two flags are recorded but not applied, so a test can
    // read afterwards what the caller passed. The cast gives null for an object of another class,
    // which then counts as different.
    bool isEqual(const LumarekObject& other, bool ignoreVersions, bool compareFileContents) const override
    {
        ++calls;
        lastIgnoreVersions = ignoreVersions;
        lastCompareFileContents = compareFileContents;
        const auto* member = dynamic_cast<const RecordingMember*>(&other);
        return member != nullptr && member->content == content;
    }

    int content = 0;
    // Mutable because isEqual is const. Only the object the call is made on counts it, not the one
    // passed as other, and a copy takes over the count reached so far.
    mutable int calls = 0;
    mutable bool lastIgnoreVersions = false;
    // Starts as true, the opposite of what the tests expect, so a passing check shows that a call
    // really stored false here.
    mutable bool lastCompareFileContents = true;
};

class Point : public LumarekUniqueObject {
public:
    Point() : LumarekUniqueObject("Point") {}
    Point(const Point&) = default;
    // Used by the comparison case that assigns a fresh Point to Origin. The coordinates are then
    // still equal, and the new id that comes with the assignment is what makes the two differ.
    Point& operator=(const Point&) = default;
    LUMAREK_TEST_OBJECT_CLASS(Point)

    double X = 0;
    double Y = 0;
    double Z = 0;
};

class Part : public LumarekUniqueObject {
public:
    Part() : LumarekUniqueObject("Part") {}
    // Lets a derived class hand its own type name up to LumarekUniqueObject: Leaf passes "Leaf"
    // through Sample's constructor of the same form and then through this one.
    explicit Part(const char* typeName) : LumarekUniqueObject(typeName) {}
    Part(const Part&) = default;
    LUMAREK_TEST_OBJECT_CLASS(Part)

    std::string Name;
    std::string Description;
    double Magnitude = 0; // stored under "Magnitude " with its trailing blank
};

// One member of every kind, chained to Part.
class Sample : public Part {
public:
    Sample() : Part("Sample") {}
    explicit Sample(const char* typeName) : Part(typeName) {}
    Sample(const Sample&) = default;
    LUMAREK_TEST_OBJECT_CLASS(Sample)

    bool Flag = false;
    std::int8_t Small = 0;
    std::uint8_t Byte = 0;
    std::int16_t Short = 0;
    std::uint16_t UShort = 0;
    std::int32_t Count = 0;
    std::uint32_t Mode = 0;
    std::int64_t Big = 0;
    std::uint64_t Huge = 0;
    float Ratio = 0;
    double Scale = 0;
    PersistenceType Persistence;
    LumarekJson Payload;
    // Starts undefined, in agreement with the default text of its table entry. A
    // default-constructed id is a different value, which the "id member" case relies on to create
    // a difference.
    LumarekUniqueId OwnerId = LumarekUniqueId::Undefined();
    LumarekVersion Version;
    LumarekDateTime Created;
    double Future = 0; // addressed by an entry of a kind this library does not know
    // Held by value, so the entry's offset leads to the object itself, and a copied Sample starts
    // with an Origin that has the same id.
    Point Origin;
    // This member and the four after it share one class but are listed under five different
    // property kinds, so a difference in how they are treated can only come from the kind in the
    // table.
    RecordingMember Items;
    RecordingMember Target;
    RecordingMember Serializer;
    RecordingMember Binary;
    RecordingMember File;
};

// Adds no property of its own.
class Leaf : public Sample {
public:
    Leaf() : Sample("Leaf") {}
    Leaf(const Leaf&) = default;
    const char* getTypeName() const override { return "Leaf"; }
    // Entry offsets are applied to this address, including those inherited from the tables of the
    // levels above, so it has to be the start of the whole object.
    void* getDataBase() override { return this; }
    // Being virtual, this answers for the real class even when the object is held as a
    // LumarekObject, whereas the static getter names one fixed level.
    PropertyTable getPropertyTable() const override { return getStaticPropertyTable(); }
    static PropertyTable getStaticPropertyTable();
};

// A level whose entries pointer is null, above the "Id" level.
class Tableless : public LumarekUniqueObject {
public:
    Tableless() : LumarekUniqueObject("Tableless") {}
    Tableless(const Tableless&) = default;
    // The null stands for a level without any table, which differs from Leaf's table that exists
    // but lists nothing. The base getter is still set, so a walk can go on to the id level.
    PropertyTable getPropertyTable() const override { return {nullptr, &LumarekUniqueObject::getStaticPropertyTable}; }
};

// Each array below finishes with the closing entry. A table is built from just a pointer and a
// base getter, so that entry is what tells a reader where to stop; new entries belong before it.
LUMAREK_PROPERTY_TABLE_BEGIN
const PropertyDescriptor pointProperties[] = {
    LUMAREK_PROPERTY("X", Point, X, ePropertyDouble),
    LUMAREK_PROPERTY("Y", Point, Y, ePropertyDouble),
    LUMAREK_PROPERTY("Z", Point, Z, ePropertyDouble),
    LUMAREK_PROPERTY_TABLE_CLOSE,
};

// The blank at the end of "Magnitude " belongs to the stored name. It has to survive lower-casing
// too, as the expected names further down show.
const PropertyDescriptor partProperties[] = {
    LUMAREK_PROPERTY("Name", Part, Name, ePropertyString),
    LUMAREK_PROPERTY("Description", Part, Description, ePropertyString),
    LUMAREK_PROPERTY("Magnitude ", Part, Magnitude, ePropertyDouble),
    LUMAREK_PROPERTY_TABLE_CLOSE,
};

// The order matters in two places: kSampleOwnNames repeats it, and the offset test picks entries
// by index, with 5 for Count, 10 for Scale, 13 for OwnerId and 17 for Origin. An entry inserted in
// the middle shifts those numbers.
const PropertyDescriptor sampleProperties[] = {
    LUMAREK_PROPERTY("Flag", Sample, Flag, ePropertyBool),
    LUMAREK_PROPERTY("Small", Sample, Small, ePropertyInt8),
    LUMAREK_PROPERTY("Byte", Sample, Byte, ePropertyUInt8),
    LUMAREK_PROPERTY("Short", Sample, Short, ePropertyInt16),
    LUMAREK_PROPERTY("UShort", Sample, UShort, ePropertyUInt16),
    LUMAREK_PROPERTY("Count", Sample, Count, ePropertyInt32),
    LUMAREK_PROPERTY("Mode", Sample, Mode, ePropertyUInt32),
    LUMAREK_PROPERTY("Big", Sample, Big, ePropertyInt64),
    LUMAREK_PROPERTY("Huge", Sample, Huge, ePropertyUInt64),
    LUMAREK_PROPERTY("Ratio", Sample, Ratio, ePropertyFloat),
    LUMAREK_PROPERTY("Scale", Sample, Scale, ePropertyDouble),
    LUMAREK_PROPERTY("Persistence", Sample, Persistence, ePropertyEnum),
    LUMAREK_PROPERTY("Payload", Sample, Payload, ePropertyJson),
    LUMAREK_PROPERTY_WITH_DEFAULT("OwnerId", Sample, OwnerId, ePropertyUniqueId, "LumarekUniqueId::Undefined()"),
    LUMAREK_PROPERTY("Version", Sample, Version, ePropertyVersion),
    LUMAREK_PROPERTY("Created", Sample, Created, ePropertyDateTime),
    LUMAREK_PROPERTY("Future", Sample, Future, static_cast<EPropertyKind>(99)),
    LUMAREK_PROPERTY("Origin", Sample, Origin, ePropertyObject),
    LUMAREK_PROPERTY("Items", Sample, Items, ePropertyObjectsArray),
    LUMAREK_PROPERTY("Target", Sample, Target, ePropertyPtr),
    LUMAREK_PROPERTY("Serializer", Sample, Serializer, ePropertyExternalSerializer),
    LUMAREK_PROPERTY("Binary", Sample, Binary, ePropertyBinarySerializer),
    LUMAREK_PROPERTY("File", Sample, File, ePropertyExternalFile),
    LUMAREK_PROPERTY_TABLE_CLOSE,
};

// Nothing but the closing entry, which makes this level empty while its entries pointer is not
// null.
const PropertyDescriptor leafProperties[] = {
    LUMAREK_PROPERTY_TABLE_CLOSE,
};
LUMAREK_PROPERTY_TABLE_END

PropertyTable Point::getStaticPropertyTable() { return {pointProperties, &LumarekUniqueObject::getStaticPropertyTable}; }
PropertyTable Part::getStaticPropertyTable() { return {partProperties, &LumarekUniqueObject::getStaticPropertyTable}; }
// The base getter names Part rather than the id level. Skipping a level here would silently drop
// its properties from names and comparisons, since the walk knows no other way up.
PropertyTable Sample::getStaticPropertyTable() { return {sampleProperties, &Part::getStaticPropertyTable}; }
PropertyTable Leaf::getStaticPropertyTable() { return {leafProperties, &Sample::getStaticPropertyTable}; }

// The names of sampleProperties in lower case and in table order, which is the form
// getPropertyNames returns.
const std::vector<std::string> kSampleOwnNames = {
    "flag", "small", "byte", "short", "ushort", "count", "mode", "big", "huge", "ratio", "scale", "persistence",
    "payload", "ownerid", "version", "created", "future", "origin", "items", "target", "serializer", "binary", "file"};
const std::vector<std::string> kPartNames = {"name", "description", "magnitude "};

// The first list is taken by value, so appending to it leaves the caller's constant untouched.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(PropertyTable, ChainsRunFromTheClassUpToTheIdLevel)
{
    Sample sample;
    EXPECT_EQ(sample.getPropertyTable(), Sample::getStaticPropertyTable());
    EXPECT_EQ(sample.getPropertyTable().baseGetter, &Part::getStaticPropertyTable);
    EXPECT_EQ(Part::getStaticPropertyTable().baseGetter, &LumarekUniqueObject::getStaticPropertyTable);
    const PropertyTable idLevel = LumarekUniqueObject::getStaticPropertyTable();
    // Getter functions are compared by address here. The chain ends one step above the id level,
    // where LumarekObject's table has neither entries nor a base getter.
    EXPECT_EQ(idLevel.baseGetter, &LumarekObject::getStaticPropertyTable);
    EXPECT_EQ(idLevel.baseGetter(), (PropertyTable{nullptr, nullptr}));

    const PropertyDescriptor& id = idLevel.entries[0];
    EXPECT_STREQ(id.name, "Id");
    EXPECT_STREQ(id.secondName, "Id");
    EXPECT_STREQ(id.thirdName, "Id");
    // The id is listed as a string although the member is a LumarekUniqueId, so a reader of this
    // entry asks for std::string and must get the same text as toString().
    EXPECT_EQ(id.kind, ePropertyString);
    EXPECT_FALSE(id.hasDefault);
    EXPECT_EQ(id.defaultText, nullptr);
    EXPECT_EQ(idLevel.entries[1].kind, ePropertyEnd);
    // The "Id" entry reaches the id as a text through getDataBase, from any class of the chain.
    EXPECT_EQ(propertyMember<std::string>(sample, id), sample.getId().toString());
    LumarekUniqueObject plain("LumarekUniqueObject");
    EXPECT_EQ(propertyMember<std::string>(plain, id), plain.getId().toString());

    // The object's own level is put in by hand because forEachBaseLevel reports only the levels
    // above the table it is given. The expected list also shows that LumarekObject's table with
    // its null entries is not reported.
    std::vector<const PropertyDescriptor*> levels{sample.getPropertyTable().entries};
    forEachBaseLevel(sample.getPropertyTable(), [&levels](const PropertyTable& level) { levels.push_back(level.entries); });
    EXPECT_EQ(levels, (std::vector<const PropertyDescriptor*>{sampleProperties, partProperties, idLevel.entries}));
}

TEST(PropertyTable, OffsetsAddressTheMembersThroughGetDataBase)
{
    Sample sample;
    const PropertyDescriptor* entries = Sample::getStaticPropertyTable().entries;
    // Writing through the entry and reading the named member afterwards proves that offset and
    // type agree; a wrong offset would leave Count at 0.
    propertyMember<std::int32_t>(sample, entries[5]) = 42;
    propertyMember<double>(sample, entries[10]) = 2.5;
    // Origin is a Point but is reached as its base class LumarekObject, the way code that knows
    // only the property kind would address it.
    propertyMember<LumarekObject>(sample, entries[17]).folder = "embedded";
    EXPECT_EQ(sample.Count, 42);
    EXPECT_EQ(sample.Scale, 2.5);
    EXPECT_EQ(sample.Origin.folder, "embedded");
    // Comparing addresses is stricter than comparing values, since another undefined id would have
    // an equal value.
    EXPECT_EQ(&propertyMember<LumarekUniqueId>(sample, entries[13]), &sample.OwnerId);
    EXPECT_TRUE(entries[13].hasDefault);
    EXPECT_STREQ(entries[13].defaultText, "LumarekUniqueId::Undefined()");
    sample.Magnitude = 7;
    // The offset was measured in Part, yet it is applied to a Sample. This works only if the Part
    // portion lies at the address getDataBase returns.
    EXPECT_EQ(propertyMember<double>(sample, Part::getStaticPropertyTable().entries[2]), 7);
}

TEST(PropertyNames, OwnLevelFirstThenTheBasesFromTheRootDownWithoutId)
{
    // Objects are held through the base class, so the names must come from the virtual table
    // getter and not from the static type.
    struct Case { const char* label; std::shared_ptr<LumarekObject> object; std::vector<std::string> names; };
    const Case cases[] = {
        {"plain unique object", std::make_shared<LumarekUniqueObject>("LumarekUniqueObject"), {"id"}},
        {"point", std::make_shared<Point>(), {"x", "y", "z"}},
        {"part", std::make_shared<Part>(), kPartNames},
        {"sample", std::make_shared<Sample>(), concat(kSampleOwnNames, kPartNames)},
        // No names of its own; the levels above follow from the root down.
        {"leaf", std::make_shared<Leaf>(), concat(kPartNames, kSampleOwnNames)},
        {"null own entries", std::make_shared<Tableless>(), {}},
    };
    // For Sample the 23 own names come first and Part's 3 follow. Leaf has none of its own, so its
    // bases are listed from the root down: Part's 3, then Sample's 23. "id" appears only for the
    // plain object, where it is the own level; for Tableless nothing is left.
    for (const auto& c : cases) {
        EXPECT_EQ(c.object->getPropertyNames(), c.names) << c.label;
    }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PropertyComparison, WhatCountsAndWhatIsIgnored)
{
    using Change = void (*)(Sample& a, Sample& b);
    // The last two columns give the expected result without and with ignoreVersions. They differ
    // only for a changed version number; Name, date-time and the unknown kind are ignored either
    // way.
    struct Case { const char* label; Change change; bool equal; bool equalIgnoringVersions; };
    const Case cases[] = {
        {"no change", [](Sample&, Sample&) {}, true, true},
        {"Name", [](Sample&, Sample& b) { b.Name = "renamed"; }, true, true},
        {"Description", [](Sample&, Sample& b) { b.Description = "other"; }, false, false},
        {"base level double", [](Sample&, Sample& b) { b.Magnitude = 1; }, false, false},
        {"id", [](Sample&, Sample& b) { b.id = LumarekUniqueId(); }, false, false},
        {"bool", [](Sample&, Sample& b) { b.Flag = true; }, false, false},
        {"int8", [](Sample&, Sample& b) { b.Small = -1; }, false, false},
        {"uint8", [](Sample&, Sample& b) { b.Byte = 255; }, false, false},
        {"int16", [](Sample&, Sample& b) { b.Short = -300; }, false, false},
        {"uint16", [](Sample&, Sample& b) { b.UShort = 60000; }, false, false},
        {"int32", [](Sample&, Sample& b) { b.Count = 1; }, false, false},
        {"uint32", [](Sample&, Sample& b) { b.Mode = 1; }, false, false},
        {"int64", [](Sample&, Sample& b) { b.Big = std::int64_t(1) << 40; }, false, false},
        {"uint64", [](Sample&, Sample& b) { b.Huge = ~std::uint64_t(0); }, false, false},
        {"float", [](Sample&, Sample& b) { b.Ratio = 0.5f; }, false, false},
        {"float not-a-number in both", [](Sample& a, Sample& b) { a.Ratio = b.Ratio = std::nanf(""); }, true, true},
        {"float not-a-number in one", [](Sample&, Sample& b) { b.Ratio = std::nanf(""); }, false, false},
        {"double", [](Sample&, Sample& b) { b.Scale = 1e-300; }, false, false},
        {"double not-a-number in both", [](Sample& a, Sample& b) { a.Scale = b.Scale = kNaN; }, true, true},
        {"double not-a-number in one", [](Sample& a, Sample&) { a.Scale = kNaN; }, false, false},
        {"enumeration", [](Sample&, Sample& b) { b.Persistence.value = PersistenceType::eTransient; }, false, false},
        {"same kept enumeration text",
         [](Sample& a, Sample& b) {
             // The same text is read into both objects, so equality has to hold for a kept text as
             // well as for a named value.
             a.Persistence.fromString("Archived", true);
             b.Persistence.fromString("Archived", true);
         },
         true, true},
        {"raw JSON", [](Sample&, Sample& b) { *b.Payload.getValue() = Json::Value("x"); }, false, false},
        {"raw JSON of the same content",
         [](Sample& a, Sample& b) {
             (*a.Payload.getValue())["k"] = 1;
             (*b.Payload.getValue())["k"] = 1;
         },
         true, true},
        {"id member", [](Sample&, Sample& b) { b.OwnerId = LumarekUniqueId(); }, false, false},
        {"version", [](Sample&, Sample& b) { b.Version.minor = 161; }, false, true},
        {"version text alone", [](Sample&, Sample& b) { b.Version.text = "14.160.5-beta"; }, true, true},
        {"date-time", [](Sample&, Sample& b) { b.Created.year = 1999; }, true, true},
        {"unknown kind", [](Sample&, Sample& b) { b.Future = 1; }, true, true},
        {"embedded object", [](Sample&, Sample& b) { b.Origin.Y = 2; }, false, false},
        {"embedded object's id", [](Sample&, Sample& b) { b.Origin = Point(); }, false, false},
        {"objects array", [](Sample&, Sample& b) { b.Items.content = 1; }, false, false},
        {"pointer", [](Sample&, Sample& b) { b.Target.content = 1; }, false, false},
        {"external serializer", [](Sample&, Sample& b) { b.Serializer.content = 1; }, false, false},
        {"binary serializer", [](Sample&, Sample& b) { b.Binary.content = 1; }, false, false},
        {"external file", [](Sample&, Sample& b) { b.File.content = 1; }, false, false},
        {"state, folder, storage mode, kept data and type name",
         [](Sample&, Sample& b) {
             // None of the values set here has an entry in a table, so the comparison must not
             // notice them.
             b.setLoaded(true);
             b.folder = "C:\\elsewhere\\";
             b.setStorageMode(eSingleFile);
             b.setForwardData(LumarekJson(Json::Value("kept")));
             b.setForwardObjects({LumarekJson()});
             b.setLoadedTypeName("FutureSample");
             b.externalData["group"]["key"] = "text";
             b.hasExtraRelationshipFiles = true;
         },
         true, true},
    };
    for (const auto& c : cases) {
        for (bool ignoreVersions : {false, true}) {
            Sample a;
            // The copy has the same id as a, also inside Origin, so the change made next is the
            // only difference. Two samples built separately would already differ by id.
            Sample b(a);
            c.change(a, b);
            const bool expected = ignoreVersions ? c.equalIgnoringVersions : c.equal;
            EXPECT_EQ(a.isEqual(b, ignoreVersions, false), expected) << c.label << " ignoreVersions=" << ignoreVersions;
            // Asked in both directions, because a case such as a not-a-number on one side could
            // give different answers depending on which object leads.
            EXPECT_EQ(b.isEqual(a, ignoreVersions, false), expected) << c.label << " ignoreVersions=" << ignoreVersions;
        }
    }
}

TEST(PropertyComparison, MembersGetTheVersionFlagButNeverTheFileFlag)
{
    for (bool ignoreVersions : {false, true}) {
        // Built anew in each round so that the call counts start from zero.
        Sample a;
        const Sample b(a);
        ASSERT_TRUE(a.isEqual(b, ignoreVersions, true));
        // Binary is left out here because it is told false for ignoreVersions even when the caller
        // passed true; it is checked on its own below.
        for (const RecordingMember* member : {&a.Items, &a.Target, &a.Serializer, &a.File}) {
            EXPECT_EQ(member->calls, 1);
            EXPECT_EQ(member->lastIgnoreVersions, ignoreVersions);
            EXPECT_FALSE(member->lastCompareFileContents);
        }
        EXPECT_EQ(a.Binary.calls, 1);
        EXPECT_FALSE(a.Binary.lastIgnoreVersions);
        EXPECT_FALSE(a.Binary.lastCompareFileContents);
    }
}

TEST(PropertyComparison, ADifferenceOnABaseLevelStopsBeforeTheOwnLevel)
{
    Sample a;
    Sample b(a);
    b.Description = "other";
    EXPECT_FALSE(a.isEqual(b, false, false));
    // Description sits on Part's level and Items on Sample's. A count of zero shows that the base
    // levels are compared first and that the first difference ends the work.
    EXPECT_EQ(a.Items.calls, 0);
}

TEST(PropertyComparison, DifferentClassesNeverCompareEqual)
{
    Sample sample;
    const Part part(sample); // the same id and the same shared properties
    EXPECT_FALSE(sample.isEqual(part, false, false));
    EXPECT_FALSE(part.isEqual(sample, false, false));
    // Shows that two Parts with this id do compare equal, so the failures above come from the
    // class and not from the copied values.
    const Part samePart(part);
    EXPECT_TRUE(part.isEqual(samePart, false, false));

    Leaf leaf;
    const Leaf leafCopy(leaf);
    EXPECT_TRUE(leaf.isEqual(leafCopy, false, false)); // an empty own level compares equal
    // Copies just the Sample portion of the leaf. The properties match in full because Leaf adds
    // none, and only the class is different.
    const Sample asSample(leaf);
    EXPECT_FALSE(leaf.isEqual(asSample, false, false));
}

TEST(PropertyComparison, ANullLevelStillComparesTheLevelsAboveIt)
{
    Tableless a;
    // The copy keeps the id while other gets a new one, so the two results depend on the id level
    // alone. Stopping at the null entries would make both comparisons equal.
    const Tableless copy(a);
    const Tableless other;
    EXPECT_TRUE(a.isEqual(copy, false, false));
    EXPECT_FALSE(a.isEqual(other, false, false)); // their ids differ
}

TEST(PropertyComparison, CloneOfAClassComparesEqualAndOwnsItsValues)
{
    Sample sample;
    sample.Scale = 3.5;
    // Set before cloning to show that the clone comes out as eLoaded whatever was asked of its
    // source.
    sample.setLoaded(false);
    const std::shared_ptr<LumarekObject> cloned = sample.clone();
    // clone() returns a base pointer; the cast proves that a full Sample was made and not a sliced
    // base object.
    auto* clone = dynamic_cast<Sample*>(cloned.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->isEqual(sample, false, false));
    EXPECT_EQ(clone->getId(), sample.getId());
    EXPECT_EQ(clone->Origin.getId(), sample.Origin.getId());
    EXPECT_EQ(clone->state, eLoaded);
    clone->Scale = 4.5;
    EXPECT_EQ(sample.Scale, 3.5);
    EXPECT_FALSE(clone->isEqual(sample, false, false));
}

} // namespace

// The facts of an entry follow the entry: an entry built at run time at an address that held
// another one is not answered with the other's name or default.
TEST(DescriptorFacts, FollowTheEntryAtAReusedAddress)
{
    struct Case {
        const char* name;
        EPropertyKind kind;
        const char* defaultText;
        const char* lowerName;
        bool isNumber;
        double realDefault;
        std::int64_t signedDefault;
    };
    // The second and third rows share name and kind and differ only in the default text, so facts
    // remembered by address and name would wrongly report -7 for "seven".
    const Case cases[] = {
        {"Magnitude", ePropertyDouble, "2.5", "magnitude", true, 2.5, 0},
        {"Count", ePropertyInt32, "-7", "count", true, 0.0, -7},
        {"Count", ePropertyInt32, "seven", "count", false, 0.0, 0},
        {"Id", ePropertyString, nullptr, "id", false, 0.0, 0},
    };
    // One object is overwritten in each round, so its address stays the same while its content
    // changes.
    PropertyDescriptor reused{};
    std::string nameBuffer;
    for (const Case& c : cases) {
        // Must be set before the entry is built, since the entry keeps a bare pointer into this
        // buffer. The buffer may also stay at one address, so the name pointer is no sign of a
        // change either.
        nameBuffer = c.name;
        reused = PropertyDescriptor{nameBuffer.c_str(), nameBuffer.c_str(), nameBuffer.c_str(), 0, c.kind,
                                    c.defaultText != nullptr, c.defaultText};
        const DescriptorFacts& facts = descriptorFacts(reused);
        EXPECT_EQ(facts.name, c.name);
        EXPECT_EQ(facts.lowerName, c.lowerName);
        EXPECT_EQ(facts.isId, std::string(c.name) == "Id");
        EXPECT_EQ(facts.defaultText, c.defaultText == nullptr ? "" : c.defaultText);
        EXPECT_EQ(facts.defaultIsNumber, c.isNumber) << c.name << " " << (c.defaultText ? c.defaultText : "");
        // A default is compared only in the form its kind uses; the other numeric column is a
        // filler and goes unchecked.
        if (c.isNumber && c.kind == ePropertyDouble) {
            EXPECT_EQ(facts.realDefault, c.realDefault);
        }
        if (c.isNumber && c.kind == ePropertyInt32) {
            EXPECT_EQ(facts.signedDefault, c.signedDefault);
        }
    }
}
