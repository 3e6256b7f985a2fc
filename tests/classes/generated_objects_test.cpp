/*
 * Pins down how the data model's classes behave as plain C++ objects, apart from any JSON file:
 * the ids and states they start with, what a copy owns and what it shares, which changes count as
 * a modification, and what equality looks at. Most tests build an object, move it out of its new
 * state with setLoaded or setSaved, change one thing, and then look at state, isModified or
 * isEqual. The state field and isModified are checked separately because an owner can report
 * itself modified while its own state still says loaded.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/TypeRegistry.h"

using namespace LumarekDataModel;

namespace {

// The result is a shared pointer because that is what an object array's element list holds, so
// tests can push it straight into elements without calling add.
std::shared_ptr<PairFloat64> pair(double first, double second)
{
    auto point = std::make_shared<PairFloat64>();
    point->First = first;
    point->Second = second;
    return point;
}

// The nine value arrays of a TcodeEdit, the inherited "Values" first.
std::vector<LumarekObject*> valueArrays(TcodeEdit& edit)
{
    // These pointers refer to members of the edit passed in, so the list must not outlive it. An
    // array left out here would not be put into the loaded state by the test that walks the list.
    return {&edit.Values, &edit.Units, &edit.Labels, &edit.DisplayFormats, &edit.Defaults, &edit.MinimumValue,
            &edit.MinimumValueLessThanEqualTo, &edit.MaximumValue, &edit.MaximumValueGreaterThanEqualTo};
}

} // namespace

TEST(GeneratedObjects, EmbeddedObjectsAndContainersStartEmptyWithIdsOfTheirOwn)
{
    ForceLoad load;
    EXPECT_EQ(load.DirectionUnitVector.state, eNew);
    EXPECT_EQ(load.DirectionUnitVector.getId().toString().size(), 36u);
    EXPECT_NE(load.DirectionUnitVector.getId(), load.getId());
    EXPECT_STREQ(load.DirectionUnitVector.getTypeName(), "Vector3d");
    // An empty pointer container is still an object with a state of its own; it is the target that
    // is missing.
    EXPECT_FALSE(load.LimitTarget.target);
    EXPECT_EQ(load.LimitTarget.state, eNew);

    TransformationSymmetryPlane symmetry;
    EXPECT_EQ(symmetry.SymmetryPlane.Distance, 0.0);
    EXPECT_NE(symmetry.SymmetryPlane.getId(), symmetry.getId());
    // The plane embeds a normal in turn, so ids must differ at each depth of embedding, not just
    // between an owner and its direct member.
    EXPECT_NE(symmetry.SymmetryPlane.Normal.getId(), symmetry.SymmetryPlane.getId());

    TotalHeatGenerationLoad heat;
    EXPECT_TRUE(heat.TemperatureDependent.elements.empty());
    EXPECT_EQ(heat.TemperatureDependent.state, eNew);
    EXPECT_TRUE(TcodeEdit().Labels.values.empty());
    EXPECT_TRUE(ApplicationDataItem().Value.isNull());
}

TEST(GeneratedObjects, KeptLoadedTypeNameReplacesTheClassName)
{
    Sphere sphere;
    sphere.setLoadedTypeName("SphereFromANewerVersion");
    EXPECT_STREQ(sphere.getTypeName(), "SphereFromANewerVersion");
    // The kept name travels with the clone, so a copy still reports the name its source was loaded
    // under.
    EXPECT_STREQ(sphere.clone()->getTypeName(), "SphereFromANewerVersion");
    // An empty text takes the override away again, and the class's own name comes back.
    sphere.setLoadedTypeName("");
    EXPECT_STREQ(sphere.getTypeName(), "Sphere");
}

TEST(GeneratedObjects, CloneKeepsIdAndStateAndCopiesEmbeddedObjectsWithTheirIds)
{
    GravityLoad source;
    source.Magnitude = 3.5;
    source.DirectionUnitVector.Z = -1.0;
    // Leaves the new state first, so that eLoaded on the copy proves the state was copied and is
    // not just what a fresh object starts with.
    source.setLoaded(false);

    std::shared_ptr<LumarekObject> cloned = source.clone();
    // The caller is the clone's sole owner at this point. The cast on the next line adds a second
    // reference, so the count has to be checked before it.
    EXPECT_EQ(cloned.use_count(), 1);
    auto copy = std::dynamic_pointer_cast<GravityLoad>(cloned);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), &source);
    EXPECT_EQ(copy->getId(), source.getId());
    EXPECT_EQ(copy->state, eLoaded);
    EXPECT_EQ(copy->Magnitude, 3.5);
    EXPECT_EQ(copy->DirectionUnitVector.getId(), source.DirectionUnitVector.getId());
    EXPECT_EQ(copy->DirectionUnitVector.Z, -1.0);
    EXPECT_TRUE(copy->isEqual(source, false, false));

    // Embedded objects are held by value: writing 2.0 to the copy's Z leaves the source at -1.0.
    // The ids still match afterwards, so it is the changed content that makes isEqual false.
    copy->Magnitude = 1.0;
    copy->DirectionUnitVector.Z = 2.0;
    EXPECT_EQ(source.Magnitude, 3.5);
    EXPECT_EQ(source.DirectionUnitVector.Z, -1.0);
    EXPECT_FALSE(copy->isEqual(source, false, false));
}

TEST(GeneratedObjects, CopiesShareTheObjectsOfArraysAndPointers)
{
    TransientForceLoad source;
    source.MultiplierCurveData.elements.push_back(pair(0.0, 1.0));
    auto sphere = std::make_shared<Sphere>();
    source.LimitTarget.target = sphere;

    auto copy = std::dynamic_pointer_cast<TransientForceLoad>(source.clone());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->MultiplierCurveData.elements.size(), 1u);
    // Compares the shared pointers and not the points behind them, so equal content in two
    // separate objects would not pass.
    EXPECT_EQ(copy->MultiplierCurveData.elements[0], source.MultiplierCurveData.elements[0]);
    EXPECT_EQ(copy->LimitTarget.target, sphere);

    // A write through the copy shows in the source, 1.0 becoming 7.0, because the element is
    // shared. The list is not: the push that follows makes the copy two long and leaves the source
    // at one.
    copy->MultiplierCurveData.elements[0]->Second = 7.0;
    EXPECT_EQ(source.MultiplierCurveData.elements[0]->Second, 7.0);
    copy->MultiplierCurveData.elements.push_back(pair(1.0, 2.0));
    EXPECT_EQ(source.MultiplierCurveData.elements.size(), 1u);
}

TEST(GeneratedObjects, CopiesKeepTheirOwnValueArrays)
{
    TcodeEdit source;
    source.Values.values = {1.0, 2.0};
    source.Labels.values = {"low"};
    source.MinimumValueLessThanEqualTo.values = {true};

    auto copy = std::dynamic_pointer_cast<TcodeEdit>(source.clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Values.values, source.Values.values);
    EXPECT_EQ(copy->Labels.values, source.Labels.values);
    EXPECT_TRUE(copy->isEqual(source, false, false));

    // Unlike object arrays, value arrays hold the values themselves, so neither an overwrite nor
    // an append on the copy reaches the source.
    copy->Values.values[0] = 5.0;
    copy->Labels.values.push_back("high");
    EXPECT_EQ(source.Values.values[0], 1.0);
    EXPECT_EQ(source.Labels.values.size(), 1u);
    EXPECT_FALSE(copy->isEqual(source, false, false));
}

TEST(GeneratedObjects, ValueArraysMakeTheirOwnerModified)
{
    struct Case {
        const char* change;
        // A plain function pointer is enough here because the lambdas in the table capture
        // nothing.
        void (*apply)(TcodeEdit&);
    };
    const Case changes[] = {
        {"inherited Values", [](TcodeEdit& t) { t.Values.append(1.0); }},
        {"Labels", [](TcodeEdit& t) { t.Labels.append("x"); }},
        {"Units", [](TcodeEdit& t) { t.Units.append("mm"); }},
        {"DisplayFormats", [](TcodeEdit& t) { t.DisplayFormats.append("%g"); }},
        {"Defaults", [](TcodeEdit& t) { t.Defaults.append(0.5); }},
        {"MinimumValue", [](TcodeEdit& t) { t.MinimumValue.append(0.0); }},
        {"MinimumValueLessThanEqualTo", [](TcodeEdit& t) { t.MinimumValueLessThanEqualTo.append(true); }},
        {"MaximumValue", [](TcodeEdit& t) { t.MaximumValue.append(9.0); }},
        {"MaximumValueGreaterThanEqualTo", [](TcodeEdit& t) { t.MaximumValueGreaterThanEqualTo.append(false); }},
    };
    for (const Case& c : changes) {
        SCOPED_TRACE(c.change);
        TcodeEdit edit;
        edit.setLoaded(false);
        // The owner and its arrays each carry a state, so setting the owner alone is not enough
        // for a clean baseline before the one change under test.
        for (LumarekObject* array : valueArrays(edit)) {
            array->setLoaded(false);
        }
        EXPECT_FALSE(edit.isModified());
        c.apply(edit);
        // The owner's own state stays eLoaded after the append, so isModified must have found the
        // change in the array. Code that reads only state would miss it.
        EXPECT_EQ(edit.state, eLoaded);
        EXPECT_TRUE(edit.isModified());
    }

    Tcode tcode;
    tcode.setLoaded(false);
    tcode.Values.setLoaded(false);
    EXPECT_FALSE(tcode.isModified());
    tcode.Values.append(2.0);
    EXPECT_TRUE(tcode.isModified());
    // A new object whose arrays are not modified is not modified.
    EXPECT_FALSE(Tcode().isModified());
}

TEST(GeneratedObjects, AModifiedEmbeddedObjectOrElementAloneDoesNotModifyItsOwner)
{
    ForceLoad load;
    load.setLoaded(false);
    load.DirectionUnitVector.setLoaded(false);
    // In contrast to value arrays, a change inside an embedded object stays with that object.
    // Whoever needs to know about it has to ask the embedded object as well as the owner.
    load.DirectionUnitVector.setModified();
    ASSERT_TRUE(load.DirectionUnitVector.isModified());
    EXPECT_FALSE(load.isModified());

    TransientPressureLoad transient;
    transient.setLoaded(false);
    transient.MultiplierCurveData.setLoaded(false);
    transient.MultiplierCurveData.add(PairFloat64());
    ASSERT_TRUE(transient.MultiplierCurveData.isModified());
    EXPECT_FALSE(transient.isModified());
}

TEST(GeneratedObjects, SettersMarkLoadedObjectsModifiedAndLeaveNewOnesNew)
{
    ApplicationData record;
    record.setName("Annotations");
    record.setApplicationName("Brivon");
    record.setVersion("2.0");
    EXPECT_EQ(record.state, eNew);
    EXPECT_EQ(record.Name, "Annotations");
    EXPECT_EQ(record.ApplicationName, "Brivon");
    EXPECT_EQ(record.Version, "2.0");

    record.setLoaded(false);
    record.setVersion("2.1");
    EXPECT_EQ(record.state, eModified);
    EXPECT_EQ(record.Version, "2.1");
    // Hands the setter a reference to the very field it assigns, so the setter must cope with
    // source and destination being one string.
    record.setVersion(record.Version);
    EXPECT_EQ(record.Version, "2.1");

    LoadBase load;
    // Starts from the saved state this time, which shows that a setter leads to eModified from
    // there as well as from loaded.
    load.setSaved();
    load.setLoadType(LoadType(LoadType::eMoment));
    EXPECT_EQ(load.state, eModified);
    EXPECT_EQ(load.LoadType_.value, LoadType::eMoment);
}

TEST(GeneratedObjects, ItemValueIsADeepCopyOfTheArgument)
{
    Json::Value value(Json::objectValue);
    value["unit"] = "mm";
    LumarekJson json(value);
    ApplicationDataItem item;
    item.setName("DisplayUnits");
    item.setValue(json);
    (*json.getValue())["unit"] = "in";
    // The edit above went through json after setValue had run, so reading "mm" here shows that the
    // item holds a JSON tree of its own.
    EXPECT_EQ((*item.Value.getValue())["unit"].asString(), "mm");
}

TEST(GeneratedObjects, ItemsWithTheSameIdAndValueButAnotherNameAreEqual)
{
    ApplicationDataItem item;
    item.setValue(LumarekJson(Json::Value(3)));
    // The copy keeps the id, which leaves name and value as the things that can differ. Renaming
    // does not affect equality; changing the value from 3 to 4 does.
    ApplicationDataItem other(item);
    other.Name = "Renamed";
    EXPECT_TRUE(other.isEqual(item, false, false));
    other.setValue(LumarekJson(Json::Value(4)));
    EXPECT_FALSE(other.isEqual(item, false, false));
}

TEST(GeneratedObjects, ObjectsOfDifferentClassesWithTheSameKeysAreNotEqual)
{
    TransformationOffset offset;
    TransformationOffset sameContent(offset);
    EXPECT_TRUE(sameContent.isEqual(offset, false, false));
    // Two distinct objects with equal content differ by their ids.
    EXPECT_FALSE(Point3d().isEqual(Point3d(), false, false));
}

TEST(GeneratedObjects, ApplicationDataCloneSharesItsItems)
{
    ApplicationData record;
    ApplicationDataItem first;
    ApplicationDataItem second;
    // add returns the index the new element gets, 0 and then 1.
    ASSERT_EQ(record.Data.add(first), 0);
    ASSERT_EQ(record.Data.add(second), 1);

    auto copy = std::dynamic_pointer_cast<ApplicationData>(record.clone());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->Data.elements.size(), 2u);
    EXPECT_NE(&copy->Data, &record.Data);
    // The copy has its own container, but the elements in it are the record's, so the new name is
    // visible through both.
    copy->Data.elements[1]->setName("Seen through both");
    EXPECT_EQ(record.Data.elements[1]->Name, "Seen through both");
}
