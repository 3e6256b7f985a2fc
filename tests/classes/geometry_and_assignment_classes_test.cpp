// Geometry, geometry references, assignments, designations, variations, the derived mesh and the
// independent variable: their tables, kind codes and defaults, written out by hand rather than read
// from the schema.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/TypeRegistry.h"
#include "support/CatalogueChecks.h"

using namespace LumarekDataModel;
using ClassTables::Level;

namespace {

// A level lists the keys that one class adds, each with its kind code. Levels used by several
// chains are named once, so that a change to a base is entered in one place and its subclasses'
// chains follow.
const Level idLevel = {{"Id", 1}};
const Level referenceLevel = {{"Type", 4}, {"GeometryComponentId", 13}, {"Idealization", 16}};
const Level variationLevel = {{"Name", 1}, {"Description", 1}};
const Level designationLevel = {{"DesignationType", 4}, {"GeometryReferences", 3}};
const Level unstructuredMeshLevel = {{"Nodes", 2}, {"Elements", 2}, {"Fields", 3}};
const Level meshBaseLevel = {{"MeshType", 4}, {"Name", 1}, {"Description", 1}};

// A chain starts with the class's own keys and goes up through its bases to the level with "Id".
// An empty level stands for a class that adds no keys but still takes a place in the chain: Box
// has its four keys, then an empty level for GeometryIdealizationBase, then "Id". Leaving the
// empty level out would describe a class derived directly from the unique object.
const std::map<std::string, std::vector<Level>> expectedChains = {
    {"Box", {{{"Center", 2}, {"Lengths", 2}, {"XAxis", 2}, {"ZAxis", 2}}, {}, idLevel}},
    {"CircleIdealization", {{{"Center", 2}, {"Radius", 15}, {"Normal", 2}}, {}, idLevel}},
    {"CylinderIdealization", {{{"Radius", 15}, {"AxisStart", 2}, {"AxisEnd", 2}}, {}, idLevel}},
    {"Geometry",
     {{{"Name", 1}, {"Description", 1}, {"Filename", 1}, {"Component", 18}, {"ExternalGeometry", 20}, {"Mesh", 16},
       {"ParentGeometry", 3}},
      idLevel}},
    {"GeometryParameters", {{{"Name", 1}, {"Description", 1}}, idLevel}},
    {"GeometryParent", {{{"GeometryId", 21}, {"Data", 16}}, idLevel}},
    {"GeometryParentDataBase", {{}, idLevel}},
    {"GeometryParentThickenData", {{{"Thickness", 15}, {"Surfaces", 3}, {"Body", 12}}, {}, idLevel}},
    {"GeometryReference", {referenceLevel, idLevel}},
    {"GeometryReferenceEdge", {{{"EdgePoints", 3}}, referenceLevel, idLevel}},
    {"GeometryReferencePoint", {{{"Point", 2}}, referenceLevel, idLevel}},
    {"GeometryReferenceUV", {{{"U", 14}, {"V", 14}}, referenceLevel, idLevel}},
    {"AttributeAssignment", {{{"GeometryId", 21}, {"Attributes", 3}}, idLevel}},
    {"AttributeGeometryAssignment", {{{"AttributeId", 21}, {"GeometryReferences", 3}}, idLevel}},
    {"DesignationAssignment", {{{"GeometryId", 21}, {"Designations", 3}}, idLevel}},
    {"GeometryAssignment", {{{"GeometryId", 21}, {"GeometryComponents", 3}}, idLevel}},
    {"Designation", {designationLevel, idLevel}},
    {"DesignationGDGeometryFluid", {{{"Type", 4}}, designationLevel, idLevel}},
    {"DesignationGenerativeDesignGeometry", {{{"Type", 4}}, designationLevel, idLevel}},
    {"DesignationSimulationGeometry", {{{"Type", 4}}, designationLevel, idLevel}},
    {"ConstraintVariation", {{{"ConstraintId", 21}, {"VariantConstraintId", 3}}, variationLevel, idLevel}},
    {"GeometryVariation", {{{"TransformationsIds", 3}}, variationLevel, idLevel}},
    {"DerivedUnstructuredMesh", {{{"Parent", 21}}, unstructuredMeshLevel, meshBaseLevel, idLevel}},
    {"IndependentVariable", {{{"Name", 4}, {"Unit", 1}, {"Value", 14}}, idLevel}},
};

// Each row gives a class, a key and the default as text, with enumerations written as name and
// number, such as "Surface 2". A subclass can change the default of an inherited key: "Type" is
// "Undefined 0" on GeometryReference and its edge and point subclasses, but "Surface 2" on
// GeometryReferenceUV. The designation subclasses carry two kinds at once: the inherited
// "DesignationType" is fixed by the class, while their own "Type" starts undefined.
const std::vector<CatalogueChecks::DefaultValue> defaultCases = {
    {"CircleIdealization", "Radius", "0"},
    {"Geometry", "Filename", ""},
    {"GeometryParent", "GeometryId", ""},
    {"GeometryParentThickenData", "Body", "0"},
    {"GeometryReference", "Type", "Undefined 0"},
    {"GeometryReference", "GeometryComponentId", "0"},
    {"GeometryReferenceEdge", "Type", "Undefined 0"},
    {"GeometryReferencePoint", "Type", "Undefined 0"},
    {"GeometryReferenceUV", "Type", "Surface 2"},
    {"AttributeAssignment", "GeometryId", ""},
    {"AttributeGeometryAssignment", "AttributeId", ""},
    {"DesignationAssignment", "GeometryId", ""},
    {"GeometryAssignment", "GeometryId", ""},
    {"Designation", "DesignationType", "Undefined 0"},
    {"DesignationGDGeometryFluid", "DesignationType", "GenerativeDesignGeometryFluid 3"},
    {"DesignationGDGeometryFluid", "Type", "Undefined 0"},
    {"DesignationGenerativeDesignGeometry", "DesignationType", "GenerativeDesignGeometry 1"},
    {"DesignationGenerativeDesignGeometry", "Type", "Undefined 0"},
    {"DesignationSimulationGeometry", "DesignationType", "SimulationGeometry 2"},
    {"DesignationSimulationGeometry", "Type", "Undefined 0"},
    {"ConstraintVariation", "ConstraintId", ""},
    {"ConstraintVariation", "Name", ""},
    {"DerivedUnstructuredMesh", "MeshType", "Unstructured 0"},
    {"DerivedUnstructuredMesh", "Parent", ""},
    {"IndependentVariable", "Name", "Undefined 0"},
    {"IndependentVariable", "Unit", ""},
};

} // namespace

TEST(GeometryAndAssignmentClasses, EachIsCreatedByNameWithItsOwnTypeName)
{
    // The chains map is the sole input, so its keys double as the list of classes to create. A
    // class added to the map is therefore meant to be covered by this test without a second list.
    CatalogueChecks::expectCreatedByName(expectedChains);
}

TEST(GeometryAndAssignmentClasses, ChainsHoldTheKeysAndKindsOfEveryLevel)
{
    CatalogueChecks::expectChains(expectedChains);
    // No exceptions are passed along, so a default text on any key of these classes counts as a
    // failure.
    CatalogueChecks::expectNoDefaultTexts(expectedChains);
}

TEST(GeometryAndAssignmentClasses, DefaultObjectsHoldTheirKindCodesAndDefaults)
{
    CatalogueChecks::expectDefaults(defaultCases);
    // These floats have no rows in defaultCases; they are compared as numbers on newly built
    // objects instead.
    GeometryReferenceUV uv;
    EXPECT_EQ(uv.U, 0.0f);
    EXPECT_EQ(uv.V, 0.0f);
    EXPECT_EQ(IndependentVariable().Value, 0.0f);
}

TEST(GeometryAndAssignmentClasses, MembersAreDeclaredValuesFirstWhereTheClassesSaySo)
{
    // The order of the C++ members can differ from the order of the keys in the table.
    // CircleIdealization lists "Center", "Radius", "Normal" in its table but declares Radius
    // first, and GeometryParentThickenData declares Body before Surfaces. The other three have the
    // same order in both. Declaration order matters to constructors, since C++ initialises members
    // in that order whatever the initialiser list says.
    const CatalogueChecks::DeclaredOrders declared = {
        {"CircleIdealization", {"Radius", "Center", "Normal"}},
        {"GeometryParentThickenData", {"Thickness", "Body", "Surfaces"}},
        {"Geometry", {"Name", "Description", "Filename", "Component", "ExternalGeometry", "Mesh", "ParentGeometry"}},
        {"CylinderIdealization", {"Radius", "AxisStart", "AxisEnd"}},
        {"GeometryReference", {"Type", "GeometryComponentId", "Idealization"}},
    };
    CatalogueChecks::expectDeclaredOrders(declared);
}

TEST(GeometryAndAssignmentClasses, SubclassesChainToTheirDirectBase)
{
    // Compares addresses of the getter functions, so a table that skipped a level would fail even
    // if the keys still added up. GeometryParentThickenData has to point at
    // GeometryParentDataBase, although that class adds no keys, and only that class points on to
    // LumarekUniqueObject.
    EXPECT_EQ(GeometryParentThickenData().getPropertyTable().baseGetter, &GeometryParentDataBase::getStaticPropertyTable);
    EXPECT_EQ(GeometryParentDataBase::getStaticPropertyTable().baseGetter, &LumarekUniqueObject::getStaticPropertyTable);
    EXPECT_EQ(GeometryReferenceUV().getPropertyTable().baseGetter, &GeometryReference::getStaticPropertyTable);
    EXPECT_EQ(GeometryReference::getStaticPropertyTable().baseGetter, &LumarekUniqueObject::getStaticPropertyTable);
    EXPECT_EQ(DesignationSimulationGeometry().getPropertyTable().baseGetter, &Designation::getStaticPropertyTable);
    EXPECT_EQ(GeometryVariation().getPropertyTable().baseGetter, &Variation::getStaticPropertyTable);
    EXPECT_EQ(DerivedUnstructuredMesh().getPropertyTable().baseGetter, &UnstructuredMesh::getStaticPropertyTable);
    EXPECT_EQ(Box().getPropertyTable().baseGetter, &GeometryIdealizationBase::getStaticPropertyTable);
    // An object of the data base has "Id" alone.
    EXPECT_TRUE(GeometryParentDataBase().getPropertyNames().empty());
    // The names cover the class's own level without "Id", follow the table order and not the
    // declaration order, and start with a lower-case letter: "Thickness" in the table is
    // "thickness" here.
    EXPECT_EQ(GeometryParentThickenData().getPropertyNames(),
              (std::vector<std::string>{"thickness", "surfaces", "body"}));
}

TEST(GeometryAndAssignmentClasses, IdValuedPropertiesStartUndefinedAndEmbeddedObjectsHaveIdsOfTheirOwn)
{
    GeometryParent first;
    GeometryParent second;
    // A property that refers to another object starts as the undefined id, so two new parents
    // agree on GeometryId while their own ids differ. An undefined reference must therefore not be
    // used to tell objects apart.
    EXPECT_EQ(first.GeometryId, LumarekUniqueId::Undefined());
    EXPECT_EQ(first.GeometryId, second.GeometryId);
    EXPECT_NE(first.getId(), second.getId());

    Box box;
    const std::vector<const LumarekUniqueObject*> parts = {&box.Center, &box.Lengths, &box.XAxis, &box.ZAxis};
    // Each part is compared with the box and then with the parts after it, so each pair is met
    // once: 4 comparisons with the box and 3 + 2 + 1 = 6 between the parts.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_NE(parts[i]->getId(), box.getId());
        for (std::size_t j = i + 1; j < parts.size(); ++j) {
            EXPECT_NE(parts[i]->getId(), parts[j]->getId());
        }
    }

    Geometry geometry;
    EXPECT_NE(geometry.Component.getId(), geometry.ExternalGeometry.getId());
    auto copy = std::dynamic_pointer_cast<Geometry>(geometry.clone());
    ASSERT_TRUE(copy);
    // Cloning hands out no new ids at either depth. The clone and its source cannot be told apart
    // by id, so a caller that wants a distinct object cannot get one from clone alone.
    EXPECT_EQ(copy->getId(), geometry.getId());
    EXPECT_EQ(copy->Component.getId(), geometry.Component.getId());
    EXPECT_EQ(copy->ExternalGeometry.getId(), geometry.ExternalGeometry.getId());
}

TEST(GeometryAndAssignmentClasses, CopiesOfADesignationShareItsReferences)
{
    DesignationGenerativeDesignGeometry designation;
    ASSERT_EQ(designation.GeometryReferences.add(GeometryReferenceUV()), 0);
    ASSERT_EQ(designation.GeometryReferences.add(GeometryReferenceEdge()), 1);
    // Uses the copy constructor directly where other tests call clone; the id is kept and the
    // references are shared this way too.
    DesignationGenerativeDesignGeometry copy(designation);
    EXPECT_EQ(copy.getId(), designation.getId());
    ASSERT_EQ(copy.GeometryReferences.elements.size(), 2u);
    EXPECT_EQ(copy.GeometryReferences.elements[0], designation.GeometryReferences.elements[0]);
    EXPECT_EQ(copy.GeometryReferences.elements[1], designation.GeometryReferences.elements[1]);
    // One array holds both a UV and an edge reference, and each was added as an object of its own
    // class. That the first still reports "GeometryReferenceUV" shows add kept the derived object
    // and did not cut it down to the array's element type.
    EXPECT_STREQ(copy.GeometryReferences.elements[0]->getTypeName(), "GeometryReferenceUV");
}

namespace {

// One value array of a class, and how to change it.
struct ValueArrayCase {
    // Used only to label a failure, so that the trace says which class and array it came from.
    const char* name;
    // Builds a new object on each call. The test calls it twice per case and relies on the second
    // object knowing nothing of the changes made to the first.
    std::function<std::shared_ptr<LumarekObject>()> make;
    // Returns a reference into the object passed in, so that object must stay alive while the
    // array is in use.
    std::function<LumarekObject&(LumarekObject&)> array;
    std::function<void(LumarekObject&)> change;
};

// The reference form of dynamic_cast throws std::bad_cast on a mismatch. A case whose make and
// accessors name different classes thus fails at once, with no null pointer to check for.
template <class T>
T& as(LumarekObject& object)
{
    return dynamic_cast<T&>(object);
}

// Which id is appended does not matter to these cases, since it is the append that has to mark the
// array as modified.
const LumarekUniqueId someId = LumarekUniqueId::Undefined();

// The array lambdas spell out LumarekObject& as their return type because a deduced one would drop
// the reference and yield a copy of the array. The state changes made by the test have to land in
// the object itself.
const std::vector<ValueArrayCase> valueArrayCases = {
    {"ConstraintVariation \"VariantConstraintId\"", [] { return std::make_shared<ConstraintVariation>(); },
     [](LumarekObject& o) -> LumarekObject& { return as<ConstraintVariation>(o).VariantConstraintId; },
     [](LumarekObject& o) { as<ConstraintVariation>(o).VariantConstraintId.append(someId); }},
    {"GeometryVariation \"TransformationsIds\"", [] { return std::make_shared<GeometryVariation>(); },
     [](LumarekObject& o) -> LumarekObject& { return as<GeometryVariation>(o).TransformationsIds; },
     [](LumarekObject& o) { as<GeometryVariation>(o).TransformationsIds.append(someId); }},
    {"GeometryParentThickenData \"Surfaces\"", [] { return std::make_shared<GeometryParentThickenData>(); },
     [](LumarekObject& o) -> LumarekObject& { return as<GeometryParentThickenData>(o).Surfaces; },
     [](LumarekObject& o) { as<GeometryParentThickenData>(o).Surfaces.append(7); }},
    {"ConvergenceTable \"Columns\"", [] { return std::make_shared<ConvergenceTable>(); },
     [](LumarekObject& o) -> LumarekObject& { return as<ConvergenceTable>(o).Columns; },
     [](LumarekObject& o) { as<ConvergenceTable>(o).Columns.append(MeshFieldType(MeshFieldType::eVMStress)); }},
    {"ConvergenceTable \"Data\"", [] { return std::make_shared<ConvergenceTable>(); },
     [](LumarekObject& o) -> LumarekObject& { return as<ConvergenceTable>(o).Data; },
     [](LumarekObject& o) { as<ConvergenceTable>(o).Data.append(0.5f); }},
    {"DesignOutcomeSimulation \"SolveStates\"", [] { return std::make_shared<DesignOutcomeSimulation>(); },
     [](LumarekObject& o) -> LumarekObject& { return as<DesignOutcomeSimulation>(o).SolveStates; },
     [](LumarekObject& o) { as<DesignOutcomeSimulation>(o).SolveStates.append(SolveStateType(SolveStateType::eFill)); }},
};

} // namespace

TEST(ValueArrayClasses, AChangedValueArrayMakesItsOwnerModified)
{
    for (const ValueArrayCase& c : valueArrayCases) {
        SCOPED_TRACE(c.name);
        auto object = c.make();
        EXPECT_FALSE(object->isModified()) << "a new object with untouched arrays";
        object->setSaved();
        // The array keeps a state apart from its owner's, so saving the owner is followed by
        // putting the array into the loaded state. The check after it fixes the baseline before
        // the change.
        c.array(*object).setLoaded(false);
        EXPECT_FALSE(object->isModified());
        c.change(*object);
        EXPECT_EQ(c.array(*object).state, eModified);
        // The change is recorded in the array and is not written into the owner's state;
        // isModified brings the two together when it is asked.
        EXPECT_NE(object->state, eModified);
        EXPECT_TRUE(object->isModified());

        // The own state counts too.
        auto other = c.make();
        // A second object is needed because the array of the first is already modified and would
        // make isModified true by itself.
        other->setLoaded(false);
        other->setModified();
        EXPECT_TRUE(other->isModified());
    }
}

TEST(ValueArrayClasses, AModifiedEmbeddedObjectOrElementAloneDoesNotModifyItsOwner)
{
    BoltConnector bolt;
    bolt.setLoaded(false);
    bolt.NutLocation.setLoaded(false);
    bolt.NutLocation.setModified();
    EXPECT_FALSE(bolt.isModified());

    DesignOutcomeSimulation outcome;
    outcome.setLoaded(false);
    // SolveStates is an array of values, whose change would count for the owner, so it is put into
    // the loaded state to keep it out of the result. Meshes is an array of objects: adding to it
    // modifies the array, as the ASSERT confirms, and leaves the owner unmodified.
    outcome.SolveStates.setLoaded(false);
    outcome.Meshes.setLoaded(false);
    outcome.Meshes.add(UnstructuredMesh());
    ASSERT_TRUE(outcome.Meshes.isModified());
    EXPECT_FALSE(outcome.isModified());
}
