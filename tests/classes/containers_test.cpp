/*
 * Exercises the containers in memory, with no files or save context. Adding and removing work by
 * object id and keep the element list, the lists of added and removed objects and the state in
 * step, which is what a later write starts from. Equality is checked within one kind of container,
 * across kinds and against plain objects. The remaining tests cover the type name used in messages
 * and the JSON text of value arrays.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"
// Element types the schema does not hold yet are instantiated here.
#include "datamodel/containers/LumarekObjectsArrayImpl.h"
#include "datamodel/containers/LumarekPtrImpl.h"
#include "datamodel/core/MessageLog.h"

using namespace LumarekDataModel;

namespace {

// Unequal even to itself under ==, so tests holding it have to compare through isEqual.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

// The return value of add is the index of the new element, 0 and then 1 here. The array holds a
// clone at another address, so contains finds point by its id. addedObjects shares that clone with
// elements and does not make a second one, and a new array stays eNew.
TEST(ObjectsArray, AddStoresACloneWithTheSameId)
{
    LumarekObjectsArray<PairFloat64> curve;
    PairFloat64 point;
    point.First = 2.0;
    EXPECT_EQ(curve.add(point), 0);
    EXPECT_EQ(curve.state, eNew);
    ASSERT_EQ(curve.elements.size(), 1u);
    EXPECT_NE(curve.elements[0].get(), &point);
    EXPECT_EQ(curve.elements[0]->getId(), point.getId());
    EXPECT_EQ(curve.elements[0]->First, 2.0);
    ASSERT_EQ(curve.addedObjects.size(), 1u);
    EXPECT_EQ(curve.addedObjects[0], curve.elements[0]);
    EXPECT_TRUE(curve.contains(point));
    EXPECT_EQ(curve.add(PairFloat64()), 1);
}

// Each refusal returns -1 and leaves the list as it was. A Point3d gets past the compiler, so its
// class has to be checked at run time. In a partially loaded array even a point with an unused id
// is refused.
TEST(ObjectsArray, AddRefusesDuplicatesOtherClassesAndPartiallyLoadedArrays)
{
    LumarekObjectsArray<PairFloat64> curve;
    PairFloat64 point;
    ASSERT_EQ(curve.add(point), 0);
    EXPECT_EQ(curve.add(point), -1);
    EXPECT_EQ(curve.add(Point3d()), -1);
    EXPECT_EQ(curve.elements.size(), 1u);

    curve.setLoaded(true);
    EXPECT_EQ(curve.add(PairFloat64()), -1);
    EXPECT_EQ(curve.elements.size(), 1u);
}

// The duplicate test of add follows the list however it was changed between two adds: by the
// array's own members or by edits of the list itself; a copy of the array follows its own list.
TEST(ObjectsArray, AddSeesEveryChangeOfTheList)
{
    PairFloat64 a;
    PairFloat64 b;
    // Copies keep the id, so the element made here counts as b itself when b is added later.
    const auto own = [](const PairFloat64& point) { return std::make_shared<PairFloat64>(point); };
    struct Case {
        const char* name;
        std::function<void(LumarekObjectsArray<PairFloat64>&)> change;
        bool aAddable;
        bool bAddable;
    };
    // The two flags tell whether a and b can be added after the change to a list that held only a.
    // After the assignment the list is {b}: a is accepted at index 1 and b is refused.
    const Case cases[] = {
        {"nothing", [](auto&) {}, false, true},
        {"push_back", [&](auto& array) { array.elements.push_back(own(b)); }, false, false},
        {"clear", [](auto& array) { array.elements.clear(); }, true, true},
        {"assignment", [&](auto& array) { array.elements = {own(b)}; }, true, false},
        {"element replaced", [&](auto& array) { array.elements[0] = own(b); }, true, false},
        {"erase", [](auto& array) { array.elements.erase(array.elements.begin()); }, true, true},
        {"remove", [&](auto& array) { array.remove(a.getId(), LoadOptions()); }, true, true},
    };
    for (const Case& c : cases) {
        // a and b are each tried on an array of their own, because a successful add would change
        // the list for the other.
        for (int which = 0; which < 2; ++which) {
            LumarekObjectsArray<PairFloat64> array;
            ASSERT_EQ(array.add(a), 0) << c.name;
            c.change(array);
            // An accepted object goes to the end, so its index is the size before the add: 0 after
            // clear, 1 after the assignment.
            const std::int64_t expected = static_cast<std::int64_t>(array.elements.size());
            const bool addable = which == 0 ? c.aAddable : c.bAddable;
            EXPECT_EQ(array.add(which == 0 ? a : b), addable ? expected : -1) << c.name << " " << which;
        }
    }

    LumarekObjectsArray<PairFloat64> array;
    ASSERT_EQ(array.add(a), 0);
    // Adding b returns 1 for the copy and again for the original, which shows that the add to one
    // did not reach the list or the ids of the other.
    LumarekObjectsArray<PairFloat64> copy(array);
    EXPECT_EQ(copy.add(a), -1);
    EXPECT_EQ(copy.add(b), 1);
    EXPECT_EQ(array.add(b), 1);
}

// add keeps an index of the elements' ids; an element read again under another id since does not
// change the list. An id is refused only while an element has it, in a short list and a long one.
TEST(ObjectsArray, AddAsksTheElementsForIdsChangedSinceTheyWereIndexed)
{
    struct Case {
        const char* name;
        // Changes the ids of elements 0 and 1 (a and b) behind the list's back.
        std::function<void(const std::vector<std::shared_ptr<PairFloat64>>&, const PairFloat64& a,
                           const PairFloat64& b)>
            change;
        bool aAddable;
        bool bAddable;
    };
    // After "b read again as a" elements 0 and 1 both have the id of a, so a is refused and b is
    // free. After the swap both ids are still in use, only at the other element, so an answer
    // based on the indexed positions alone would be wrong.
    const Case cases[] = {
        {"unchanged", [](auto&, auto&, auto&) {}, false, false},
        {"a read again under a new id", [](auto& items, auto&, auto&) { items[0]->id = LumarekUniqueId(); }, true, false},
        {"b read again as a", [](auto& items, auto& a, auto&) { items[1]->id = a.getId(); }, false, true},
        {"a and b swapped",
         [](auto& items, auto& a, auto& b) {
             items[0]->id = b.getId();
             items[1]->id = a.getId();
         },
         false, false},
    };
    for (const std::size_t size : {3u, 30u}) {
        for (const Case& c : cases) {
            for (int which = 0; which < 2; ++which) {
                // Default-constructs every point, so each has an id of its own. Filling the vector
                // with copies of one point would repeat its id, and the second add would be
                // refused.
                std::vector<PairFloat64> points(size);
                LumarekObjectsArray<PairFloat64> array;
                for (std::size_t i = 0; i < size; ++i) {
                    ASSERT_EQ(array.add(points[i]), static_cast<std::int64_t>(i)) << c.name;
                }
                // items() hands out the stored pointers, so the ids change without any change to
                // the list. Only elements 0 and 1 are touched, which leaves the last one unchanged
                // even with 3 elements.
                c.change(array.elements.items(), points[0], points[1]);
                const bool addable = which == 0 ? c.aAddable : c.bAddable;
                EXPECT_EQ(array.add(points[which]), addable ? static_cast<std::int64_t>(size) : -1)
                    << size << " " << c.name << " " << which;
                // Every other element still has its id.
                EXPECT_EQ(array.add(points[size - 1]), -1) << size << " " << c.name;
            }
        }
    }
}

// In contrast to a new array, which stays eNew, a loaded one has to turn eModified, or an
// incremental save would pass over the added element.
TEST(ObjectsArray, AddOnALoadedArrayMarksItModified)
{
    LumarekObjectsArray<ApplicationDataItem> fields;
    fields.setLoaded(false);
    ASSERT_EQ(fields.add(ApplicationDataItem()), 0);
    EXPECT_EQ(fields.state, eModified);
    EXPECT_TRUE(fields.needsSave(eSaveIncremental));
}

// The clone has to keep the class of the object passed in: cutting it down to LoadBase would lose
// the derived fields and report the wrong type name.
TEST(ObjectsArray, AcceptsElementsOfDerivedClasses)
{
    LumarekObjectsArray<LoadBase> loads;
    EXPECT_EQ(loads.add(TransientForceLoad()), 0);
    EXPECT_STREQ(loads.elements[0]->getTypeName(), "TransientForceLoad");
}

// The element leaves elements but stays in removedObjects together with the options of the call,
// so the next write still knows its id and whether to delete files. A second remove with the same
// id finds nothing and returns false.
TEST(ObjectsArray, RemoveKeepsTheElementForTheCleanUpOfTheNextWrite)
{
    LumarekObjectsArray<PairFloat64> curve;
    PairFloat64 point;
    curve.add(point);
    curve.setSaved();
    LoadOptions options;
    options.removeFiles = true;
    EXPECT_TRUE(curve.remove(point.getId(), options));
    EXPECT_TRUE(curve.elements.empty());
    EXPECT_TRUE(curve.addedObjects.empty());
    ASSERT_EQ(curve.removedObjects.size(), 1u);
    EXPECT_TRUE(curve.removedObjects[0].options.removeFiles);
    EXPECT_EQ(curve.state, eModified);
    EXPECT_FALSE(curve.remove(point.getId(), options));
}

// Both arrays share the same two objects, so only order and count can make them differ. The last
// case is a list that matches the start of the other, which must not count as equal.
TEST(ObjectsArray, EqualityFollowsTheElementsInOrder)
{
    LumarekObjectsArray<PairFloat64> a;
    LumarekObjectsArray<PairFloat64> b;
    EXPECT_TRUE(a.isEqual(b, false, false));
    auto first = std::make_shared<PairFloat64>();
    auto second = std::make_shared<PairFloat64>();
    a.elements = {first, second};
    b.elements = {first, second};
    EXPECT_TRUE(a.isEqual(b, false, false));
    b.elements = {second, first};
    EXPECT_FALSE(a.isEqual(b, false, false));
    b.elements = {first};
    EXPECT_FALSE(a.isEqual(b, false, false));
}

// All the containers are empty, so their contents cannot tell them apart and only the kind and the
// element type can. Each one equals itself alone, which a == b expresses by comparing addresses.
TEST(Containers, AreNeverEqualToAContainerOfAnotherKind)
{
    LumarekObjectsArray<PairFloat64> pairs;
    LumarekObjectsArray<ApplicationDataItem> fields;
    LumarekPtr<GeometryIdealizationBase> pointer;
    LumarekPtr<Plane3d> otherPointer;
    LumarekArray<double> doubles;
    LumarekArray<bool> flags;
    const LumarekObject* containers[] = {&pairs, &fields, &pointer, &otherPointer, &doubles, &flags};
    for (const LumarekObject* a : containers) {
        for (const LumarekObject* b : containers) {
            EXPECT_EQ(a->isEqual(*b, false, false), a == b);
        }
    }
    // No container equals a unique object.
    Sphere sphere;
    // The two pointers have no target here; one that pointed to sphere would be equal to it.
    for (const LumarekObject* a : containers) {
        EXPECT_FALSE(a->isEqual(sphere, false, false));
    }
}

// An empty array reports under its declared element type, a filled one under the type of its first
// element, so the PressureLoad behind the ForceLoad has no effect. The code picks the list in the
// log, -10000 going to errors and 3 to infos, and is also returned.
TEST(ObjectsArray, ReportsUnderItsFirstElementsTypeNameOrItsOwn)
{
    MessageLog log;
    LumarekObjectsArray<LoadBase> loads;
    EXPECT_EQ(loads.reportMessage(&log, -10000, "text"), -10000);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].typeName, "LumarekObjectsArray<LoadBase>");
    EXPECT_EQ(log.errors[0].objectId, "");
    EXPECT_EQ(log.errors[0].text, "text");

    loads.add(ForceLoad());
    loads.add(PressureLoad());
    loads.reportMessage(&log, 3, "note");
    ASSERT_EQ(log.infos.size(), 1u);
    EXPECT_EQ(log.infos[0].typeName, "LumarekObjectsArray<ForceLoad>");
}

// Copying a pointer does not clone the target, unlike adding to an array: the radius set through
// the copy shows up in sphere. The copy also takes over targetId, while each newly made pointer
// gets one of its own.
TEST(Pointer, CopiesShareTheTargetAndFreshPointersHaveFreshIds)
{
    LumarekPtr<GeometryIdealizationBase> pointer;
    EXPECT_FALSE(pointer.target);
    EXPECT_TRUE(pointer.isPtr());
    EXPECT_NE(pointer.targetId, LumarekPtr<GeometryIdealizationBase>().targetId);
    auto sphere = std::make_shared<Sphere>();
    pointer.target = sphere;
    LumarekPtr<GeometryIdealizationBase> copy(pointer);
    EXPECT_EQ(copy.target, sphere);
    EXPECT_EQ(copy.targetId, pointer.targetId);
    std::static_pointer_cast<Sphere>(copy.target)->Radius = 4.0;
    EXPECT_EQ(sphere->Radius, 4.0);
}

// Two empty pointers are equal, while one empty side makes them unequal in either direction.
// Targets are compared by content and not by address, so a copy of the sphere counts as equal
// until its radius changes.
TEST(Pointer, EqualityComparesTargets)
{
    LumarekPtr<GeometryIdealizationBase> a;
    LumarekPtr<GeometryIdealizationBase> b;
    EXPECT_TRUE(a.isEqual(b, false, false));
    auto sphere = std::make_shared<Sphere>();
    a.target = sphere;
    EXPECT_FALSE(a.isEqual(b, false, false));
    EXPECT_FALSE(b.isEqual(a, false, false));
    b.target = std::make_shared<Sphere>(*sphere);
    EXPECT_TRUE(a.isEqual(b, false, false));
    std::static_pointer_cast<Sphere>(b.target)->Radius = 1.0;
    EXPECT_FALSE(a.isEqual(b, false, false));
    // A pointer equals the object it points to.
    EXPECT_TRUE(a.isEqual(*sphere, false, false));
    // The fields of both spheres are untouched, so it is the id that makes them differ.
    EXPECT_FALSE(a.isEqual(Sphere(), false, false));
}

// The old target moves to removedTarget, from where the next write can delete its files, and
// savedTarget is cleared because the new target has not been saved yet.
TEST(Pointer, ReplacingTheSavedTargetKeepsItForTheCleanUp)
{
    LumarekPtr<GeometryIdealizationBase> pointer;
    auto first = std::make_shared<Sphere>();
    pointer.target = first;
    // Set by hand to the state a successful write leaves behind, where savedTarget is the current
    // target.
    pointer.savedTarget = first;
    pointer.setLoaded(false);
    auto second = std::make_shared<Sphere>();
    pointer.setTarget(second);
    EXPECT_EQ(pointer.target, second);
    EXPECT_EQ(pointer.removedTarget, first);
    EXPECT_FALSE(pointer.savedTarget);
    EXPECT_EQ(pointer.state, eModified);
    MessageLog log;
    pointer.reportMessage(&log, 1000, "w");
    ASSERT_EQ(log.warnings.size(), 1u);
    EXPECT_EQ(log.warnings[0].typeName, "LumarekPtr<Sphere>");
    // Without a target the declared type is the only name available, as with an empty array.
    LumarekPtr<Plane3d>().reportMessage(&log, 1000, "w");
    EXPECT_EQ(log.warnings[1].typeName, "LumarekPtr<Plane3d>");
}

// Each case changes one thing: the sign of the zero, a number in place of not-a-number, and an
// extra value at the end. Only the first leaves the arrays equal.
TEST(ValueArray, EqualityTreatsNotANumberAndSignedZerosAsEqual)
{
    LumarekArray<double> a;
    LumarekArray<double> b;
    a.values = {notANumber, 0.0};
    b.values = {notANumber, -0.0};
    EXPECT_TRUE(a.isEqual(b, false, false));
    b.values = {1.0, 0.0};
    EXPECT_FALSE(a.isEqual(b, false, false));
    b.values = {notANumber, 0.0, 1.0};
    EXPECT_FALSE(a.isEqual(b, false, false));
}

// The copy starts with the state of the original, and append then turns only the copy from eLoaded
// to eModified.
TEST(ValueArray, CopyHoldsItsOwnValuesAndState)
{
    LumarekArray<std::string> labels;
    labels.values = {"a"};
    labels.setLoaded(false);
    LumarekArray<std::string> copy(labels);
    EXPECT_EQ(copy.state, eLoaded);
    copy.append("b");
    EXPECT_EQ(copy.state, eModified);
    EXPECT_EQ(labels.values.size(), 1u);
    EXPECT_EQ(labels.state, eLoaded);
}

// The argument is the indentation level: values get three tabs more than the level and the closing
// bracket two more, so level 1 gives four and three. An empty array is just "[]" with no line
// breaks. Not-a-number is written as null, which reading turns back into not-a-number.
TEST(ValueArray, JsonTextPutsEachValueOnALineOfItsOwn)
{
    LumarekArray<double> doubles;
    EXPECT_EQ(doubles.toJsonText(1), "[]");
    doubles.values = {1.0, 2.5, notANumber};
    EXPECT_EQ(doubles.toJsonText(1), "[\n\t\t\t\t1.0,\n\t\t\t\t2.5,\n\t\t\t\tnull\n\t\t\t]");
    // Numbers are written with up to 17 significant digits, enough to read back the same double,
    // so 0.1 shows its long form. The sign of a negative zero is kept.
    doubles.values = {0.1, 1e20, -0.0};
    EXPECT_EQ(doubles.toJsonText(0), "[\n\t\t\t0.10000000000000001,\n\t\t\t1e+20,\n\t\t\t-0.0\n\t\t]");

    LumarekArray<std::string> texts;
    // Quote, backslash and line break are all escaped, so a text with a line break still takes up
    // a single line.
    texts.values = {"a\"b\\c\n"};
    EXPECT_EQ(texts.toJsonText(0), "[\n\t\t\t\"a\\\"b\\\\c\\n\"\n\t\t]");

    LumarekArray<bool> flags;
    flags.values = {true, false};
    EXPECT_EQ(flags.toJsonText(0), "[\n\t\t\ttrue,\n\t\t\tfalse\n\t\t]");
}
