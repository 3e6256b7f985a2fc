// Every container member of the class catalogue, one table row each: created through its owner,
// read inline, written one file per object, read back through the relationships, compared, and its
// relationship found under the key lower-cased.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/TypeRegistry.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LumarekObjectVisitor.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/PropertyAccess.h"
#include "datamodel/core/ValueConversions.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "support/ProjectFiles.h"
#include "tests/core/TempFolder.h"

using namespace LumarekDataModel;
using ProjectFiles::allMessages;
using ProjectFiles::parse;

namespace {

// The class that declares the member, its key exactly as stored, and the element type.
struct MemberRow {
    const char* owner;
    const char* key;
    const char* element;
};

// Object arrays loaded from relationships (100 keys).
const std::vector<MemberRow> objectArrays = {
    {"ProjectBase", "ApplicationData", "ApplicationData"},
    {"InjectionLocation", "Attributes", "Attribute"},
    {"MaterialSpecificThermoplastic", "Attributes", "Attribute"},
    {"ProblemDefinitionStudyBase", "Attributes ", "Attribute"},
    {"SolverInjectionMolding", "ProcessParameters", "Attribute"},
    {"SolverParameterInjectionMoldingAnalysis", "ProcessParameters", "Attribute"},
    {"SolverStudySimulation", "Attributes", "Attribute"},
    {"VisualSurface", "Attributes", "Attribute"},
    {"ProblemDefinitionStudyBase", "AttributesAssignment", "AttributeAssignment"},
    {"SolutionStateVariablesCFD", "MaximumTemperaturePerBody", "AttributeAssignment"},
    {"SolverStudySimulation", "AttributesAssignment", "AttributeAssignment"},
    {"AttributeAssignment", "Attributes", "AttributeGeometryAssignment"},
    {"SolverStudySimulation", "SolverMessages", "ComponentMessage"},
    {"ComponentMessage", "Parameters", "ComponentMessageParameterBase"},
    {"ProblemDefinitionStudySimulation", "Constraints", "ConstraintBase"},
    {"ShapeGenerationSetup", "Constraints", "ConstraintBase"},
    {"SolverStudySimulation", "Constraints", "ConstraintBase"},
    {"VariationSpecification", "ConstraintVariations", "ConstraintVariation"},
    {"SolverStudyBase", "DesignOutcomes", "DesignOutcomeBase"},
    {"DesignOutcomeSimulation", "ExternalReferences", "DesignOutcomeExternalReferenceBase"},
    {"DesignationAssignment", "Designations", "Designation"},
    {"ProblemDefinitionStudyBase", "DesignationsAssignment", "DesignationAssignment"},
    {"SolverStudySimulation", "DesignationsAssignment", "DesignationAssignment"},
    {"DesignOutcome", "Geometry", "Geometry"},
    {"ProjectBase", "Geometry", "Geometry"},
    {"SolverStudySimulation", "Geometry", "Geometry"},
    {"PointMass", "Bodies", "GeometryAssignment"},
    {"RigidBodyConnector", "Entities", "GeometryAssignment"},
    {"Geometry", "ParentGeometry", "GeometryParent"},
    {"AttributeGeometryAssignment", "GeometryReferences", "GeometryReference"},
    {"Designation", "GeometryReferences", "GeometryReference"},
    {"GeometryAssignment", "GeometryComponents", "GeometryReference"},
    {"VariationSpecification", "GeometryVariations", "GeometryVariation"},
    {"SimulationPlotBase", "IndependentVariables", "IndependentVariable"},
    {"ProblemDefinitionStudySimulation", "Loads", "LoadBase"},
    {"ShapeGenerationSetup", "Loads", "LoadBase"},
    {"SolverStudySimulation", "Loads", "LoadBase"},
    {"ProblemDefinitionStudySimulation", "LoadCases", "LoadCase"},
    {"ShapeGenerationSetup", "LoadCases", "LoadCase"},
    {"SolverStudySimulation", "LoadCases", "LoadCase"},
    {"VariationSpecification", "LoadVariations", "LoadVariation"},
    {"SolutionStateVariablesQT7", "LocalStateVariables", "LocalStateVariableBase"},
    {"ProblemDefinitionStudySimulation", "Materials", "Material"},
    {"ShapeGenerationSetup", "Materials", "Material"},
    {"SolverStudySimulation", "Materials", "Material"},
    {"VariationSpecification", "MaterialVariations", "MaterialVariation"},
    {"DesignOutcome", "Meshes", "MeshBase"},
    {"DesignOutcomeSimulation", "Meshes", "MeshBase"},
    {"SimulationPlotBase", "Meshes", "MeshBase"},
    {"MultiBlockMesh", "Blocks", "MeshBlock"},
    {"OptimizationObjectiveBase", "OptimizationLimits", "OptimizationLimitBase"},
    {"ShapeGenerationSetup", "OptimizationObjectives", "OptimizationObjectiveBase"},
    {"VariationSpecification", "OptimizationVariations", "OptimizationVariation"},
    {"InternalHeatLoad", "TemperatureDependent", "PairFloat64"},
    {"MaterialPhysicalElastic", "StrainStressData", "PairFloat64"},
    {"MaterialPhysicalHyperelastic", "EquibiaxialTensorData", "PairFloat64"},
    {"MaterialPhysicalHyperelastic", "PureShearData", "PairFloat64"},
    {"MaterialPhysicalHyperelastic", "PureVolumetricCompressionData", "PairFloat64"},
    {"MaterialPhysicalHyperelastic", "SimpleShearData", "PairFloat64"},
    {"MaterialPhysicalHyperelastic", "SimpleTensionCompressionData", "PairFloat64"},
    {"MaterialPhysicalPlastic", "StrainStressData", "PairFloat64"},
    {"MaterialTemperatureDependantBehaviorIsotropic", "Density", "PairFloat64"},
    {"MaterialTemperatureDependantBehaviorIsotropic", "PoissonRatio", "PairFloat64"},
    {"MaterialTemperatureDependantBehaviorIsotropic", "ShearModulus", "PairFloat64"},
    {"MaterialTemperatureDependantBehaviorIsotropic", "SpecificHeat", "PairFloat64"},
    {"MaterialTemperatureDependantBehaviorIsotropic", "ThermalConductivity", "PairFloat64"},
    {"MaterialTemperatureDependantBehaviorIsotropic", "ThermalExpansionCoefficient", "PairFloat64"},
    {"MaterialTemperatureDependantBehaviorIsotropic", "UltimateTensileStrength", "PairFloat64"},
    {"MaterialTemperatureDependantBehaviorIsotropic", "YieldStrength", "PairFloat64"},
    {"MaterialTemperatureDependantBehaviorIsotropic", "YoungModulus", "PairFloat64"},
    {"PrescribedRotationConstraint", "MultiplierCurveData", "PairFloat64"},
    {"PrescribedTranslationConstraint", "MultiplierCurveData", "PairFloat64"},
    {"TotalHeatGenerationLoad", "TemperatureDependent", "PairFloat64"},
    {"TransientForceLoad", "MultiplierCurveData", "PairFloat64"},
    {"TransientPressureLoad", "MultiplierCurveData", "PairFloat64"},
    {"SolverHalvor", "SymmetryPlanes", "Plane3d"},
    {"SolverQuenla", "SymmetryPlanes", "Plane3d"},
    {"SolverQT7", "SymmetryPlanes", "Plane3d"},
    {"SolverPelmarTO", "SymmetryPlanes", "Plane3d"},
    {"InjectionMoldingProfile", "Profile", "Point2d"},
    {"GeometryReferenceEdge", "EdgePoints", "Point3d"},
    {"ShapeGenerationSetup", "PortTransitions", "PortTransition"},
    {"SolverStudy", "PortTransitions", "PortTransition"},
    {"VariationSpecification", "PortTransitionVariations", "PortTransitionVariation"},
    {"ProjectBase", "ProblemDefinitionStudies", "ProblemDefinitionStudyBase"},
    {"ShapeGenerationSetup", "ProcessesConditions", "ProcessConditionsBase"},
    {"VariationSpecification", "ProcessConditionsVariations", "ProcessConditionsVariation"},
    {"SimulationPlotBase", "Results", "ResultMeshField"},
    {"DesignOutcomeSimulation", "Plots", "SimulationPlotBase"},
    {"ProblemDefinitionStudyBase", "SolutionParameters", "SolverBase"},
    {"SolverStudySimulation", "SolutionParameters", "SolverBase"},
    {"Solver", "SolverParameters", "SolverParameterBase"},
    {"ProblemDefinitionStudyBase", "SolverStudies", "SolverStudyBase"},
    {"Tset", "Tcodes", "Tcode"},
    {"SolutionStateVariablesCFD", "Temperatures", "Temperature"},
    {"ShapeGenerationSetup", "Transformations", "TransformationBase"},
    {"SolverStudySimulation", "Transformations", "TransformationBase"},
    {"ProcessConditionsDieCasting", "DieCastingEjectionDirections", "Vector3d"},
    {"ProcessConditionsMilling", "MillingDirections", "Vector3d"},
    {"ProblemDefinitionStudySimulation", "VolumetricModels", "VolumetricModelBase"},
};

// The object arrays of the object core.
const std::vector<MemberRow> coreObjectArrays = {
    {"ApplicationData", "Data", "ApplicationDataItem"},
    {"MeshBlock", "Fields", "MeshField"},
    {"MultiBlockMesh", "Fields", "MeshField"},
    {"StructuredMesh", "Fields", "MeshField"},
    {"SurfaceMesh", "Fields", "MeshField"},
    {"UnstructuredMesh", "Fields", "MeshField"},
};

// Pointer members (21 element types).
const std::vector<MemberRow> pointers = {
    {"SolverStudySimulation", "Convergence", "ConvergenceTable"},
    {"ForceLoad", "LimitTarget", "GeometryIdealizationBase"},
    {"GeometryReference", "Idealization", "GeometryIdealizationBase"},
    {"PreserveBoundary", "PreserveType", "GeometryIdealizationBase"},
    {"GeometryParent", "Data", "GeometryParentDataBase"},
    {"SolverStudySimulation", "MassParticipationFactors", "MassParticipationFactors"},
    {"Material", "Appearance", "MaterialAppearance"},
    {"Material", "Fluid", "MaterialFluid"},
    {"MaterialFluid", "Behavior", "MaterialFluidBehaviorBase"},
    {"Material", "Manufacturing", "MaterialManufacturing"},
    {"MaterialMechanical", "Behavior", "MaterialMechanicalBehaviorBase"},
    {"Material", "Physical", "MaterialPhysical"},
    {"MaterialPhysical", "Advanced", "MaterialPhysicalAdvancedBase"},
    {"Material", "Specific", "MaterialSpecificBase"},
    {"Material", "TemperatureDependant", "MaterialTemperatureDependant"},
    {"MaterialTemperatureDependant", "Behavior", "MaterialTemperatureDependantBehaviorBase"},
    {"MaterialThermal", "Behavior", "MaterialThermalBehaviorBase"},
    {"Geometry", "Mesh", "MeshBase"},
    {"MeshField", "Encoding", "MeshEncodingBase"},
    {"ProblemDefinitionStudySimulation", "MeshSettingsVariables", "MeshSettingsVariablesBase"},
    {"SolverStudy", "OptimizationObjective", "OptimizationObjectiveBase"},
    {"SolverStudy", "ProcessConditions", "ProcessConditionsBase"},
    {"DesignOutcomeBase", "SolutionStateVariables", "SolutionStateVariablesBase"},
};

// Value arrays (12 element types).
const std::vector<MemberRow> valueArrays = {
    {"MaterialFluidBehaviorIsotropic", "DensityCorrelationCoefficients", "double"},
    {"SolverParameterSectionDiameters", "OuterDiametersPreferred", "double"},
    {"SolverParameterSectionDiameters", "OuterDiametersAll", "double"},
    {"Tcode", "Values", "double"},
    {"TcodeEdit", "Defaults", "double"},
    {"TcodeEdit", "MinimumValue", "double"},
    {"TcodeEdit", "MaximumValue", "double"},
    {"ConvergenceTable", "Data", "float"},
    {"MassParticipationFactors", "Frequency", "float"},
    {"MassParticipationFactors", "MassParticipationFactorX", "float"},
    {"MassParticipationFactors", "MassParticipationFactorY", "float"},
    {"MassParticipationFactors", "MassParticipationFactorZ", "float"},
    {"SimulationPlotSegmented", "PercentagesOfLevels", "float"},
    {"SimulationPlotSegmented", "PercentagesOfAdviceStrings", "float"},
    {"MassParticipationFactors", "Mode", "int"},
    {"GeometryParentThickenData", "Surfaces", "int64_t"},
    {"TcodeEdit", "MinimumValueLessThanEqualTo", "bool"},
    {"TcodeEdit", "MaximumValueGreaterThanEqualTo", "bool"},
    {"SimulationPlotSegmented", "DescriptionsOfLevels", "std::string"},
    {"SimulationPlotSegmented", "AdviceStrings", "std::string"},
    {"TcodeEdit", "Units", "std::string"},
    {"TcodeEdit", "Labels", "std::string"},
    {"TcodeEdit", "DisplayFormats", "std::string"},
    {"ConstraintVariation", "VariantConstraintId", "LumarekUniqueId"},
    {"GeometryVariation", "TransformationsIds", "LumarekUniqueId"},
    {"LoadVariation", "VariantLoadIds", "LumarekUniqueId"},
    {"SolutionStateVariablesQT7", "BucklingCriticalLoadCases", "LumarekUniqueId"},
    {"SimulationPlotBase", "DisplayTypes", "ResultDisplayType"},
    {"ConvergenceTable", "Columns", "MeshFieldType"},
    {"RequestedResults", "Results", "MeshFieldType"},
    {"DesignOutcomeSimulation", "SolveStates", "SolveStateType"},
    {"ShapeOptimizationSymmetryPlanes", "PlaneTypes", "PlaneType"},
    {"MaterialManufacturing", "ProcessConditionsTypes", "ProcessConditionsType"},
};

// The member's entry in the owner's table chain.
const PropertyDescriptor* findKey(const LumarekObject& owner, const std::string& key)
{
    const PropertyDescriptor* found = nullptr;
    auto search = [&](const PropertyTable& level) {
        for (const PropertyDescriptor* d = level.entries; d != nullptr && d->kind != ePropertyEnd; ++d) {
            if (key == d->name) {
                found = d;
            }
        }
    };
    const PropertyTable table = owner.getPropertyTable();
    search(table);
    forEachBaseLevel(table, search);
    return found;
}

// The type names of the objects that the member holds directly.
class ElementCollector : public LumarekObjectVisitor {
public:
    void visitObject(LumarekObject&, VisitPath&) override {}
    void visitUniqueObject(LumarekUniqueObject& object, VisitPath& path) override
    {
        if (path.size() == 1) {
            types.push_back(object.getTypeName());
            ids.push_back(object.getId().toString());
        }
    }
    void visitExternalSerializer(ExternalSerializer&, VisitPath&) override {}
    void visitBinarySerializer(BinarySerializer&, VisitPath&) override {}
    void visitExternalFile(ExternalFile&, VisitPath&) override {}
    bool isDone() override { return false; }

    std::vector<std::string> types;
    std::vector<std::string> ids;
};

ElementCollector elementsOf(LumarekObject& member)
{
    ElementCollector collector;
    acceptVisitor(member, collector);
    return collector;
}

Json::Value ownerFileObject(const TempFolder& folder, const std::string& id)
{
    return parse(folder.read(id + ".json"))["data"][0u];
}

// Sample inline values of each element type and what they read back as when written.
const char* sampleValues(const std::string& element)
{
    if (element == "double") return "[1.5, null, -0.0]";
    if (element == "float") return "[0.25, []]";
    if (element == "int") return "[3.7, true, -12]";
    if (element == "int64_t") return "[5000000000, -1]";
    if (element == "bool") return "[true, 0, 2]";
    if (element == "std::string") return "[\"a\\\"b\", \"\"]";
    if (element == "LumarekUniqueId") return "[\"1f0e3c5a-0000-4000-8000-00000000beef\", \"\"]";
    // An enumeration: a name this library keeps though it does not know it.
    return "[\"NoSuchValueAnywhere\"]";
}

// A fresh owner of the class, or nothing when the registry does not hold it yet.
std::shared_ptr<LumarekUniqueObject> createOwner(const MemberRow& row, std::vector<std::string>& absent)
{
    std::shared_ptr<LumarekUniqueObject> owner = TypeRegistry::createObject(row.owner);
    if (!owner) {
        absent.push_back(std::string(row.owner) + "." + row.key);
    }
    return owner;
}

enum class Form { objects, pointer, values };

// Reads the member inline through its owner, writes the owner one file per object and reads it back
// through the relationships; the two owners compare equal.
void roundTrip(const MemberRow& row, Form form, std::vector<std::string>& absent)
{
    SCOPED_TRACE(std::string(row.owner) + ".\"" + row.key + "\" of " + row.element);
    std::shared_ptr<LumarekUniqueObject> owner = createOwner(row, absent);
    if (!owner) {
        return;
    }
    const PropertyDescriptor* descriptor = findKey(*owner, row.key);
    ASSERT_NE(descriptor, nullptr);
    ASSERT_EQ(descriptor->kind, form == Form::pointer ? ePropertyPtr : ePropertyObjectsArray);
    LumarekObject& member = propertyMember<LumarekObject>(*owner, *descriptor);
    EXPECT_EQ(member.isObjectsArray(), form == Form::objects);
    EXPECT_EQ(member.isPtr(), form == Form::pointer);

    // Inline: the owner's attributes carry the element (its own JSON sits in the project file).
    const std::string ownerId = owner->getId().toString();
    const std::string elementId = LumarekUniqueId().toString();
    LoadContext inlineContext("C:\\projects\\inline", eSingleFile);
    Json::Value element = parse("{\"attributes\": {}}");
    element["id"] = elementId;
    element["type"] = row.element;
    inlineContext.jsonCache[elementId] = element;
    element["LumarekDerivedTemplateName"] = row.element;
    Json::Value inlineValue;
    if (form == Form::objects) {
        inlineValue.append(element);
    } else if (form == Form::pointer) {
        inlineValue = element;
    } else {
        inlineValue = parse(sampleValues(row.element));
    }
    Json::Value ownerJson = parse("{\"attributes\": {}}");
    ownerJson["id"] = ownerId;
    ownerJson["type"] = row.owner;
    ownerJson["attributes"][row.key] = inlineValue;
    inlineContext.jsonCache[ownerId] = ownerJson;
    MessageLog log;
    const LoadOptions options;
    ASSERT_EQ(owner->read(inlineContext, LumarekJson(ownerJson), &log, &options), 0) << allMessages(log);
    EXPECT_TRUE(log.errors.empty()) << allMessages(log);
    if (form != Form::values) {
        const ElementCollector held = elementsOf(member);
        ASSERT_EQ(held.types.size(), 1u);
        EXPECT_EQ(held.types[0], row.element);
        EXPECT_EQ(held.ids[0], elementId);
    }

    TempFolder folder;
    Ka::Ldm::JsonProjectWriter writer(folder.path(), eFilePerObject, 0);
    ASSERT_EQ(writer.save(*owner, &log), 0) << allMessages(log);
    const Json::Value stored = ownerFileObject(folder, ownerId);
    if (form == Form::values) {
        EXPECT_EQ(stored["attributes"][row.key].size(), inlineValue.size()) << stored.toStyledString();
    } else {
        // The relationship stands under the key lower-cased, trailing blanks and all.
        const Json::Value& entry = stored["relationships"][toLowerCase(std::string(row.key))]["data"];
        const Json::Value& first = form == Form::objects ? entry[0u] : entry;
        EXPECT_EQ(first["id"].asString(), elementId) << stored.toStyledString();
        EXPECT_EQ(first["type"].asString(), row.element);
        EXPECT_TRUE(folder.exists(elementId + ".json"));
    }

    std::shared_ptr<LumarekUniqueObject> loaded = TypeRegistry::createObject(row.owner);
    LoadContext context;
    ASSERT_EQ(Ka::Ldm::createLoadContext(folder.path(), eFilePerObject, context), 0);
    ASSERT_EQ(Ka::Ldm::readObject(context, *loaded, owner->getId(), &log, LoadOptions()), 0) << allMessages(log);
    EXPECT_TRUE(log.errors.empty() && log.warnings.empty()) << allMessages(log);
    EXPECT_TRUE(loaded->isEqual(*owner, false, false));
    LumarekObject& loadedMember = propertyMember<LumarekObject>(*loaded, *descriptor);
    EXPECT_EQ(loadedMember.state, eLoaded);
    if (form != Form::values) {
        const ElementCollector held = elementsOf(loadedMember);
        ASSERT_EQ(held.types.size(), 1u);
        EXPECT_EQ(held.types[0], row.element);
    }
}

// Every owner of the table is a class of the catalogue.
void expectNoneAbsent(const std::vector<std::string>& absent)
{
    std::string names;
    for (const std::string& name : absent) {
        names += " " + name;
    }
    EXPECT_TRUE(absent.empty()) << "owners the registry does not create:" << names;
}

} // namespace

TEST(ContainerInstances, TheTableListsEveryMemberOnce)
{
    EXPECT_EQ(objectArrays.size(), 100u);
    EXPECT_EQ(pointers.size(), 23u);
    EXPECT_EQ(valueArrays.size(), 33u);
    std::vector<std::string> arrayTypes;
    for (const MemberRow& row : objectArrays) {
        if (std::find(arrayTypes.begin(), arrayTypes.end(), row.element) == arrayTypes.end()) {
            arrayTypes.push_back(row.element);
        }
    }
    EXPECT_EQ(arrayTypes.size(), 48u);
}

TEST(ContainerInstances, ObjectArraysReadInlineWriteAndReadBackThroughTheirKeys)
{
    std::vector<std::string> absent;
    for (const MemberRow& row : objectArrays) {
        roundTrip(row, Form::objects, absent);
    }
    for (const MemberRow& row : coreObjectArrays) {
        roundTrip(row, Form::objects, absent);
    }
    expectNoneAbsent(absent);
}

TEST(ContainerInstances, PointersReadInlineWriteAndReadBackThroughTheirKeys)
{
    std::vector<std::string> absent;
    for (const MemberRow& row : pointers) {
        roundTrip(row, Form::pointer, absent);
    }
    expectNoneAbsent(absent);
}

TEST(ContainerInstances, ValueArraysReadInlineWriteAndReadBack)
{
    std::vector<std::string> absent;
    for (const MemberRow& row : valueArrays) {
        roundTrip(row, Form::values, absent);
    }
    expectNoneAbsent(absent);
}
