// Every enumeration class against its published list: each value's exact name, the largest value,
// the reset value, and the empty text for every value in a gap. The expected lists are written
// here by hand in the lists' own "value "Name"" form, apart from the library's catalogue file.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "datamodel/enums/LumarekEnums.h"

namespace LumarekDataModel {
namespace {

// Compares the enumeration classes with a hand-written table, one row per class, holding both the
// expected facts and function pointers into the class itself. The tests walk that table:
// parseNames turns a row's text into a number-to-name map, a fresh object is made through the
// row's factory, and its printing, reading and reset are checked against the map. The library's
// own catalogue is checked against the same rows, so a class must agree with the table and the
// catalogue at once. Two shorter tests cover default construction and a sample of the named
// constants without using the table.
struct CatalogueCase {
    const char* typeName;
    // Kept as int to be compared directly with maxValue(), and cast to uint32_t where it meets the
    // numbers parsed from the list or bounds the gap loop.
    int maxValue;
    // What a failed fromString must leave behind. It is 0 for a class that names 0 and 1 for those
    // whose list starts at 1, such as MeshElementOrderType.
    uint32_t resetValue;
    const char* names; // value "Name", value "Name", ...
    // Builds the row's class behind the base type, so one loop can test unrelated classes through
    // LumarekEnum's interface.
    std::unique_ptr<LumarekEnum> (*make)(uint32_t);
    const char* (*staticTypeName)();
};

// The template argument supplies the code under test while the ordinary arguments supply the
// expected values, and the two are compared later. A row whose type and typeName disagree
// therefore fails on its name instead of quietly testing the wrong class. E must derive from
// LumarekEnum, be constructible from a uint32_t and have a staticTypeName.
template <class E>
CatalogueCase entry(const char* typeName, int maxValue, uint32_t resetValue, const char* names)
{
    // The lambda must stay free of captures, since only then does it convert to the plain function
    // pointer held in make.
    return CatalogueCase{typeName, maxValue, resetValue, names,
                         [](uint32_t v) -> std::unique_ptr<LumarekEnum> { return std::make_unique<E>(v); },
                         &E::staticTypeName};
}

// The rows are built on the first call and live until the program ends, so callers may keep the
// reference. The pointers inside the rows stay valid too, because they refer to string literals
// and functions.
const std::vector<CatalogueCase>& catalogueCases()
{
    // A number absent from a row's list is itself an expectation: SolveStateType goes from 7 to
    // 10, so 8 and 9 must print as empty text. Line breaks and indentation inside a raw literal do
    // no harm, as they fall between matches, but each number must be followed by exactly one space
    // and then the quoted name. A new class needs a row here and a higher count in the first test.
    static const std::vector<CatalogueCase> cases = {
        // Core, units and geometry references.
        entry<BinaryVariableType>("BinaryVariableType", 5, 0,
            R"(0 "Int32", 1 "Float64", 2 "UInt64", 3 "Float32", 4 "LumarekUniqueId", 5 "Bool")"),
        entry<PersistenceType>("PersistenceType", 1, 0, R"(0 "Persistent", 1 "Transient")"),
        entry<AttributeType>("AttributeType", 12, 0,
            R"(0 "Undefined", 1 "Material", 2 "Load", 3 "Constraint", 4 "Transformation", 5 "OptimizationLimit",
               6 "InjectionMoldingParameter", 7 "SimulationParameter", 8 "Contact", 9 "Connector", 10 "PointMass",
               11 "LocalMeshRefinement", 12 "VolumetricModel")"),
        entry<UnitCategoryType>("UnitCategoryType", 40, 0,
            R"(0 "Undefined", 1 "Number", 2 "Ratio", 3 "Percentage", 4 "Acceleration", 5 "Angle", 6 "Area",
               7 "Curvature", 8 "Conductivity", 9 "Density", 10 "Displacement", 11 "ElectricalCurrentDensity",
               12 "Energy", 13 "Force", 14 "Frequency", 15 "HeatFlux", 16 "Length", 17 "MagneticVectorPotential",
               18 "Mass", 19 "Moment", 20 "NanoscopicLength", 21 "NucleiNumberDensity", 22 "Power",
               23 "PowerDensity", 24 "Pressure", 25 "SpecificHeat", 26 "ShearRate", 27 "SolidAngle",
               28 "Stiffness", 29 "Temperature", 30 "Tesla", 31 "ThermalDiffusivity", 32 "ThermalExpansion",
               33 "Time", 34 "Velocity", 35 "Viscosity", 36 "Volume", 37 "VolumetricFlowRate", 38 "Voltage",
               39 "ThermalGradient", 40 "NormalizedThickness")"),
        entry<GeometryReferenceType>("GeometryReferenceType", 8, 0,
            R"(0 "Undefined", 1 "Body", 2 "Surface", 3 "Edge", 4 "Vertex", 5 "Element", 6 "Part", 7 "Assembly",
               8 "System")"),
        entry<CoordinateSystemType>("CoordinateSystemType", 2, 0, R"(0 "Global", 1 "Local", 2 "LocalCylindrical")"),
        entry<PlaneType>("PlaneType", 2, 0, R"(0 "XY", 1 "YZ", 2 "ZX")"),

        // Meshes, fields and results.
        entry<MeshFieldType>("MeshFieldType", 50004, 0,
            R"(0 "Undefined",
               10000 "SystemIds", 10001 "AssemblyIds", 10002 "PartIds", 10003 "GeometryIds", 10004 "BodyIds",
               10005 "SurfaceIds", 10006 "EdgeIds", 10007 "SetElementIds", 10008 "SetFaceIds", 10009 "SetEdgeIds",
               10010 "SetNodeIds", 10011 "ElementIds", 10012 "SourceIds", 10013 "NodeIds", 10014 "ElementTypes",
               10015 "SourceIdsMap", 10016 "OriginalIds",
               20000 "Displacements", 20001 "VMStress", 20002 "Pressure", 20003 "Time", 20004 "SignedDistance",
               20005 "Density", 20006 "Velocity", 20007 "StrainEnergy", 20008 "Temperature", 20009 "StressTensor",
               20010 "MaxPrincipalStress", 20011 "MinPrincipalStress", 20012 "Strain", 20013 "EquivalentStrain",
               20014 "VolumetricStrain", 20015 "PlasticStrain", 20016 "MaxPrincipalStrain",
               20017 "MinPrincipalStrain", 20018 "ReactionForce", 20019 "AppliedForce", 20020 "ContactForce",
               20021 "Rotation", 20022 "Acceleration", 20023 "AngularAcceleration", 20024 "AngularVelocity",
               20025 "ReactionMoment", 20026 "AppliedMoment", 20027 "Traction", 20028 "Colors",
               20029 "ShapeSensitivity", 20030 "ShapeOptimization", 20031 "Length", 20032 "VolumeConcentration",
               20033 "FiberLengthWeightedDistribution",
               21000 "ExtensionRate", 21001 "ShearRate", 21002 "ShearStressWall", 21003 "Viscosity",
               21004 "VolumetricShrinkage", 21005 "Mass", 21006 "MassFlowRate", 21007 "VolumeFlowRate",
               21008 "PoissonRatio", 21009 "ShearModulus", 21010 "ThermalExpansion", 21011 "FrozenLayerFraction",
               21012 "FrozenLayerPercentage", 21013 "FillRegion", 21014 "WeldLineDirection",
               21015 "NodeLayerNumber", 21016 "FiberOrientationTensor", 21017 "PackingPercentage", 21018 "Force",
               21019 "Volume", 21020 "Stress", 21021 "FirstPrincipalStress", 21022 "ThirdPrincipalStress",
               21023 "HeatFlux", 21024 "SafetyFactor", 21025 "NormalXXStress", 21026 "NormalYYStress",
               21027 "NormalZZStress", 21028 "ShearXYStress", 21029 "ShearYZStress", 21030 "ShearXZStress",
               21031 "FirstPrincipalStrain", 21032 "ThirdPrincipalStrain", 21033 "NormalXXStrain",
               21034 "NormalYYStrain", 21035 "NormalZZStrain", 21036 "ShearXYStrain", 21037 "ShearYZStrain",
               21038 "ShearXZStrain", 21039 "ContactPressure", 21040 "ThermalGradient", 21041 "ElasticModulus",
               30000 "Mixed", 30001 "Line", 30002 "Triangle", 30003 "Quadrangle", 30004 "TriangleStrip",
               30005 "Polygon", 30006 "Tetrahedron", 30007 "Pyramid", 30008 "Wedge", 30009 "Hexahedron",
               30010 "Voxel", 30011 "QuadraticEdge", 30012 "QuadraticTriangle", 30013 "QuadraticQuadrangle",
               30014 "QuadraticTetrahedron", 30015 "QuadraticHexahedron", 30016 "PolyLine", 30017 "Surface",
               30018 "Edge",
               40000 "Node2D", 40001 "Node3D", 40002 "Bitmap", 40003 "Segmented",
               50000 "Normals", 50001 "Status", 50002 "ElementThickness", 50003 "Center", 50004 "ReferencePoint")"),
        entry<MeshFieldTopologyType>("MeshFieldTopologyType", 7, 0,
            R"(0 "Node", 1 "Element", 2 "Mesh", 3 "Edge", 4 "EdgeLoop", 5 "PolyEdge", 6 "Surface", 7 "Body")"),
        entry<MeshType>("MeshType", 3, 0, R"(0 "Unstructured", 1 "Structured", 2 "Surface", 3 "MultiBlock")"),
        entry<MeshElementOrderType>("MeshElementOrderType", 2, 1, R"(1 "Linear", 2 "Parabolic")"),
        entry<MeshEncodingType>("MeshEncodingType", 2, 0, R"(0 "Band", 1 "Bitmap", 2 "RunLength")"),
        entry<ResultDisplayType>("ResultDisplayType", 11, 0,
            R"(0 "Undefined", 1 "SingleColor", 2 "ColorMap", 3 "Displacement", 4 "Glyph", 5 "XY", 6 "XYZ",
               7 "Volume", 8 "VolumeMap", 9 "Table", 10 "Segmented", 11 "Advice")"),
        entry<VolumetricModelType>("VolumetricModelType", 3, 1, R"(1 "Generic", 2 "Lattice", 3 "Texture")"),
        entry<VolumetricModelFileEncodingType>("VolumetricModelFileEncodingType", 3, 1,
            R"(1 "JsonWithCachedReferences", 2 "JsonWithLightReferences", 3 "JsonWithMixedReferences")"),

        // Loads, constraints, connectors, contacts and materials.
        entry<LoadType>("LoadType", 24, 0,
            R"(0 "Undefined", 1 "AngularAcceleration", 2 "AngularVelocity", 3 "Bearing", 4 "Convection",
               5 "FlowVelocity", 6 "Force", 7 "Gravity", 8 "HeatSink", 9 "HeatSource", 10 "HydrostaticPressure",
               11 "InternalHeat", 12 "LinearAcceleration", 13 "Moment", 14 "Pressure", 15 "Radiation",
               16 "RemoteForce", 17 "Temperature", 18 "TotalHeatGeneration", 19 "VolumetricFlowSource",
               20 "RemoteMoment", 21 "TransientForce", 22 "TransientPressure", 23 "LinearVelocity",
               24 "HeatPower")"),
        entry<ConstraintType>("ConstraintType", 6, 0,
            R"(0 "Undefined", 1 "Fixed", 2 "Frictionless", 3 "Pin", 4 "PrescribedTranslation",
               5 "PrescribedRotation", 6 "Remote")"),
        entry<ConstraintDOFType>("ConstraintDOFType", 2, 0, R"(0 "Undefined", 1 "Fixed", 2 "Release")"),
        entry<PrescribedTranslationType>("PrescribedTranslationType", 3, 1,
            R"(1 "Displacement", 2 "Velocity", 3 "Acceleration")"),
        entry<PrescribedRotationType>("PrescribedRotationType", 3, 1,
            R"(1 "Angle", 2 "RotationalVelocity", 3 "RotationalAcceleration")"),
        entry<BoltConnectorType>("BoltConnectorType", 1, 0, R"(0 "WithNut", 1 "ThreadedHole")"),
        entry<BoltConnectorPreloadType>("BoltConnectorPreloadType", 1, 0, R"(0 "Axial", 1 "Torque")"),
        entry<RigidBodyConnectorType>("RigidBodyConnectorType", 1, 0, R"(0 "RigidBody", 1 "Interpolated")"),
        entry<ContactType>("ContactType", 5, 0,
            R"(0 "Bonded", 1 "Separation", 2 "Sliding", 3 "Rough", 4 "OffsetBonded", 5 "Free")"),
        entry<ContactPenetrationType>("ContactPenetrationType", 1, 0, R"(0 "Symmetric", 1 "Unsymmetric")"),
        entry<DampingType>("DampingType", 1, 0, R"(0 "Undefined", 1 "Rayleigh")"),
        entry<PointMassType>("PointMassType", 1, 0, R"(0 "Automatic", 1 "Manual")"),
        entry<ElementDeletionCriteriaType>("ElementDeletionCriteriaType", 4, 1,
            R"(1 "NegativeVolume", 2 "EffectiveStrain", 3 "EquivalentPlasticStrain", 4 "PrincipalStrain")"),
        entry<MaterialHardeningRuleType>("MaterialHardeningRuleType", 2, 0,
            R"(0 "Isotropic", 1 "Kinematic", 2 "CombinedIsotropicKinematic")"),
        entry<MaterialPhysicalHyperelasticExperimentalDataType>("MaterialPhysicalHyperelasticExperimentalDataType",
            1, 0, R"(0 "Constants", 1 "Curves")"),
        entry<MaterialYieldCriterionType>("MaterialYieldCriterionType", 3, 0,
            R"(0 "VonMises", 1 "Tresca", 2 "MohrCoulomb", 3 "DruckerPrager")"),

        // Studies, solvers, parameters and outcomes.
        entry<SimulationType>("SimulationType", 13, 0,
            R"(0 "Undefined", 1 "GenerativeDesign", 2 "Simulation", 3 "LinearStress", 4 "Modal", 5 "Ecooling",
               6 "Thermal", 7 "ThermalStress", 8 "Buckling", 9 "Nonlinear", 10 "Explicit",
               11 "ShapeOptimization", 12 "InjectionMolding", 13 "ExplicitQuasiStatic")"),
        entry<SimulationParameterType>("SimulationParameterType", 17, 0,
            R"(0 "Undefined", 1 "LinearStaticStress", 2 "ModalFrequencies", 3 "LinearBuckling", 4 "SteadyThermal",
               5 "ThermalStress", 6 "NonlinearStaticStress", 7 "SurfaceContactSettings", 8 "ShapeOptimization",
               9 "EventSimulation", 10 "AdaptiveMeshRefinementSettings", 11 "DampingSettings",
               12 "RequestedResults", 13 "PreserveType", 14 "ElementDeletionCriteria", 15 "RigidBody",
               16 "ShapeOptimizationSymmetryPlanes", 17 "ShellSettings")"),
        entry<SolverStudyStatusType>("SolverStudyStatusType", 6, 0,
            R"(0 "Created", 1 "Pending", 2 "Running", 3 "Done", 4 "Canceled", 5 "Failed", 6 "Unresolved")"),
        entry<SolverParameterType>("SolverParameterType", 15, 0,
            R"(0 "Undefined", 1 "AlternativeOutcomes", 2 "Resolution", 3 "InertialRelief", 4 "QT7WorkflowType",
               5 "InjectionMoldingAnalysis", 6 "NumberOfIterations", 7 "SolverQuenlaType",
               8 "EnvironmentTemperature", 9 "CFDAnalysisType", 10 "MaximumElementLength", 11 "NodesDensity",
               12 "SectionType", 13 "SectionDiameters", 14 "MaterialId", 15 "MaterialReductionOnly")"),
        entry<QT7WorkflowType>("QT7WorkflowType", 4, 0,
            R"(0 "Olvo", 1 "Pelmar", 2 "TopoOpt", 3 "StableFluid", 4 "Kirt")"),
        entry<SolverQuenlaOptimizationMethodType>("SolverQuenlaOptimizationMethodType", 3, 0,
            R"(0 "Automatic", 1 "LevelSet", 2 "SERA", 3 "Hybrid")"),
        entry<ResolutionType>("ResolutionType", 2, 0, R"(0 "Automatic", 1 "Factor", 2 "Specified")"),
        entry<SectionType>("SectionType", 2, 0, R"(0 "Undefined", 1 "Rod", 2 "Tube")"),
        entry<BoundingBoxType>("BoundingBoxType", 2, 0,
            R"(0 "Standard", 1 "PreserveVoxelSize", 2 "PreserveVoxelCount")"),
        entry<CFDAnalysisType>("CFDAnalysisType", 2, 0, R"(0 "Flow", 1 "Temperature", 2 "FlowAndTemperature")"),
        entry<CFDAnalysisStopCriterionType>("CFDAnalysisStopCriterionType", 6, 0,
            R"(0 "AllIterationsSolved", 1 "MaxAllowedTemperature", 2 "FluctuationsConverged",
               3 "GlobalMaximumTemperatureConverged", 4 "MaximumTemperaturesConverged",
               5 "SmoothedGlobalMaximumTemperatureConverged", 6 "FlowFieldScalarsConverged")"),
        entry<SolutionStateVariablesType>("SolutionStateVariablesType", 2, 0,
            R"(0 "Undefined", 1 "Structural", 2 "Fluid")"),
        entry<OptimizationDisplacementType>("OptimizationDisplacementType", 2, 0,
            R"(0 "Undefined", 1 "Global", 2 "Local")"),
        entry<DesignOutcomeExternalReferenceType>("DesignOutcomeExternalReferenceType", 1, 0,
            R"(0 "Undefined", 1 "FileName")"),
        entry<DesignOutcomeExternalFileNameReferenceType>("DesignOutcomeExternalFileNameReferenceType", 4, 0,
            R"(0 "Undefined", 1 "SolverWorkerLog", 2 "TrevasBulkResults", 3 "TrevasStdOutStdErr",
               4 "TrevasStructuredMessageJson")"),

        // Designations, process conditions and injection moulding.
        entry<DesignationType>("DesignationType", 3, 0,
            R"(0 "Undefined", 1 "GenerativeDesignGeometry", 2 "SimulationGeometry",
               3 "GenerativeDesignGeometryFluid")"),
        entry<DesignationGenerativeDesignGeometryType>("DesignationGenerativeDesignGeometryType", 6, 0,
            R"(0 "Undefined", 1 "Seed", 2 "KeepIn", 3 "KeepOut", 4 "DesignSpace", 5 "DerivedKeepIn",
               6 "DerivedKeepOut")"),
        entry<DesignationGDGeometryFluidType>("DesignationGDGeometryFluidType", 3, 0,
            R"(0 "Undefined", 1 "Inlet", 2 "Outlet", 3 "Preserve")"),
        entry<DesignationSimulationGeometryType>("DesignationSimulationGeometryType", 1, 0,
            R"(0 "Undefined", 1 "Target")"),
        entry<ProcessConditionsType>("ProcessConditionsType", 6, 0,
            R"(0 "None", 1 "Unrestricted", 2 "Additive", 3 "Milling", 4 "Cutting", 5 "Frame", 6 "DieCasting")"),
        entry<ProcessConditionsMillingType>("ProcessConditionsMillingType", 4, 0,
            R"(0 "TwoPointFiveAxis", 1 "ThreeAxis", 2 "FourAxis", 3 "FiveAxis", 4 "TwoAxis")"),
        entry<ProcessConditionsDieCastingDraftType>("ProcessConditionsDieCastingDraftType", 3, 0,
            R"(0 "Off", 1 "Automatic", 2 "UndercutDepth", 3 "UndercutLength")"),
        entry<ProcessConditionsDieCastingMaxThicknessType>("ProcessConditionsDieCastingMaxThicknessType", 4, 0,
            R"(0 "Off", 1 "Automatic", 2 "SensitivityFiltering", 3 "CalculatedThickness", 4 "SignedDistance")"),
        entry<PortTransitionType>("PortTransitionType", 1, 0, R"(0 "Raw", 1 "Smooth")"),
        entry<InjectionMoldingParameterType>("InjectionMoldingParameterType", 6, 0,
            R"(0 "Undefined", 1 "InjectionLocation", 2 "Tcode", 3 "Tset", 4 "InjectionMoldingProfile",
               5 "InjectionMoldingProcessSetting", 6 "VisualSurface")"),
        entry<InjectionMoldingProcessSettingType>("InjectionMoldingProcessSettingType", 10, 0,
            R"(0 "Undefined", 1 "MeshingScaleFactor", 2 "MeshLayers", 3 "MeltTemperature", 4 "MoldTemperature",
               5 "ShrinkageCompensationFactor", 6 "FillInjectionTime", 7 "FillInjectionFlowRate",
               8 "FillIntermediateResultsNumber", 9 "PackIntermediateResultsNumber",
               10 "CoolIntermediateResultsNumber")"),
        entry<InjectionMoldingProfileType>("InjectionMoldingProfileType", 4, 0,
            R"(0 "Undefined", 1 "PressureVsTimePackingProfile", 2 "PercentageVsTimePackingProfile",
               3 "FillFlowVsShotProfile", 4 "FillSpeedVsStrokeProfile")"),
        entry<InjectionMoldingAnalysisType>("InjectionMoldingAnalysisType", 2, 0,
            R"(0 "Fill", 1 "FillPack", 2 "FillPackWarp")"),
        entry<SolveStateType>("SolveStateType", 300, 0,
            R"(0 "Undefined", 1 "Mesh", 2 "Cool", 3 "Fill", 4 "VelocityToPressureTransfer", 5 "FillComplete",
               6 "Pack", 7 "PackComplete", 10 "Warp", 11 "WarpComplete", 20 "Transient", 30 "SteadyState",
               100 "Complete", 200 "Failed", 300 "Cancelled")"),
        entry<ComponentMessageType>("ComponentMessageType", 199999, 0,
            R"(0 "Undefined", 100000 "InjectionMoldingBase", 100001 "InjectionMoldingFatal",
               100002 "InjectionMoldingProcessSetting", 100003 "InjectionMoldingGeometry",
               100004 "InjectionMoldingMaterial", 100005 "InjectionMoldingInjectionLocation",
               100006 "InjectionMoldingSimplify", 199999 "InjectionMoldingEnd")"),
        entry<ComponentMessageSourceType>("ComponentMessageSourceType", 199999, 0,
            R"(0 "Undefined", 100000 "InjectionMoldingBase", 100001 "InjectionMoldingPrePipeline",
               100002 "InjectionMoldingGenerate", 100003 "InjectionMoldingMesh", 100004 "InjectionMoldingFlow",
               100005 "InjectionMoldingWarp", 199999 "InjectionMoldingEnd")"),
        entry<ComponentMessageSeverityType>("ComponentMessageSeverityType", 2, 0,
            R"(0 "Information", 1 "Warning", 2 "Error")"),
    };
    return cases;
}

// Collects every number and quoted name found in the text, in whatever order they stand. For
// example, 1 "Linear", 2 "Parabolic" gives {1: Linear, 2: Parabolic}. Text that does not fit the
// pattern is skipped without an error, and a repeated number keeps its last name. The caller's
// checks on the largest key and on the number of names are what expose such slips.
std::map<uint32_t, std::string> parseNames(const char* names)
{
    // An ordered map, because the caller reads the largest listed number from its last element.
    std::map<uint32_t, std::string> result;
    // The backslashes before the quotes matter to the raw literal: a bare quote straight after the
    // second group's closing parenthesis would end the string there. The regex itself reads an
    // escaped quote as a plain quote. Being static, the pattern is compiled once for all rows.
    static const std::regex pair(R"((\d+) \"(\w+)\")");
    // The regex iterators point into this string, so it has to be a named object that outlives the
    // loop.
    const std::string text(names);
    // A default-constructed iterator marks the end, so a text with no match leaves the map empty.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pair); it != std::sregex_iterator(); ++it)
        result[static_cast<uint32_t>(std::stoul((*it)[1]))] = (*it)[2];
    return result;
}

// Changes only a to z, independent of the locale, and leaves digits alone: "Node2D" becomes
// "NODE2D". The text is taken by value, so the caller's string is untouched.
std::string asciiUpper(std::string text)
{
    for (char& c : text) {
        // The arithmetic relies on both alphabets being contiguous: in ASCII, 'f' is 102, and 102
        // - 97 + 65 gives 70, which is 'F'. It is done in int, hence the cast back to char.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The reverse mapping, under the same limits: "Node2D" becomes "node2d".
std::string asciiLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Compares the set of class names in both directions, so a class missing from the library fails
// just as one missing from the table does.
TEST(EnumCatalogue, HoldsExactlyTheSixtyThreeClasses)
{
    std::set<std::string> expected;
    for (const CatalogueCase& c : catalogueCases())
        expected.insert(c.typeName);
    // A set drops repeats, so a row entered twice under one name in place of another class would
    // bring this below 63. Stopping here keeps a faulty table from being blamed on the library.
    ASSERT_EQ(expected.size(), 63u);

    std::size_t count = 0;
    // The catalogue is an array of pointers whose length comes back through count, and the loop
    // below relies on that length.
    const LumarekEnumInfo* const* infos = lumarekEnumCatalogue(&count);
    std::set<std::string> actual;
    for (std::size_t i = 0; i < count; ++i)
        actual.insert(infos[i]->typeName);
    EXPECT_EQ(actual, expected);
    // The set comparison alone would not notice a class catalogued twice, because the repeat
    // vanishes on insertion. The raw count does.
    EXPECT_EQ(count, 63u);
    EXPECT_EQ(findLumarekEnumInfo("NoSuchType"), nullptr);
    // Looking up a class by name is case-sensitive, unlike reading a value's name with fromString,
    // which the next test expects to accept any of three casings.
    EXPECT_EQ(findLumarekEnumInfo("loadtype"), nullptr);
}

// Takes each class through its whole contract with one object, whose value is overwritten before
// every check that depends on it. The table row is checked first, then the class facts, the listed
// names, the gaps and finally the reset after a miss.
TEST(EnumCatalogue, EveryClassPrintsReadsAndResetsAsListed)
{
    for (const CatalogueCase& c : catalogueCases()) {
        // Adds the class name to any failure in this pass, since the same lines run for every
        // class.
        SCOPED_TRACE(c.typeName);
        const std::map<uint32_t, std::string> names = parseNames(c.names);
        // Must come before the next check, which dereferences the map's last element and would be
        // undefined on an empty map.
        ASSERT_FALSE(names.empty());
        // The map is sorted, so its last key is the largest listed number. This compares two parts
        // of the same row and catches a typing slip before the library is involved.
        ASSERT_EQ(names.rbegin()->first, static_cast<uint32_t>(c.maxValue)) << "expected list mistyped";

        // Zero is just a starting value here. For a class such as MeshElementOrderType it is a
        // gap, which does not matter because a value is assigned before any text is read.
        std::unique_ptr<LumarekEnum> e = c.make(0);
        EXPECT_STREQ(e->enumTypeName(), c.typeName);
        // This name comes from the row's template argument, so the check also ties the row's type
        // to its written name.
        EXPECT_STREQ(c.staticTypeName(), c.typeName);
        EXPECT_EQ(e->maxValue(), c.maxValue);
        const LumarekEnumInfo* info = findLumarekEnumInfo(c.typeName);
        // The lookup result is dereferenced below, so a null has to end the test here.
        ASSERT_NE(info, nullptr);
        // The count is of named values, not of the range: SolveStateType has 15 names although its
        // largest value is 300. Since the loop below only tries listed names, this is also what
        // reveals an extra one in the library.
        EXPECT_EQ(info->count, names.size());

        for (const auto& [number, name] : names) {
            SCOPED_TRACE(name);
            e->value = number;
            EXPECT_STREQ(e->toString(false), name.c_str());
            EXPECT_STREQ(e->toString(true), name.c_str());
            // On two char pointers EXPECT_EQ compares addresses, not characters. Both flags must
            // therefore return the very same stored text, where the STREQ checks above would
            // accept two equal copies.
            EXPECT_EQ(e->toString(false), e->toString(true)) << "a name is one static text";

            // Tries the listed spelling, then all lower case, then all upper case: "HeatPower",
            // "heatpower" and "HEATPOWER" must all read as 24.
            for (const std::string& spelling : {name, asciiLower(name), asciiUpper(name)}) {
                // Starts from a wrong number, so that a fromString which returned true without
                // storing anything would be caught. For 24 the object holds 25 beforehand, and is
                // set back so for each spelling.
                e->value = number + 1;
                EXPECT_TRUE(e->fromString(spelling.c_str(), false)) << spelling;
                EXPECT_EQ(e->value, number) << spelling;
            }
        }

        // Every unlisted number up to the largest value is a gap: empty with either flag.
        for (uint32_t number = 0; number <= static_cast<uint32_t>(c.maxValue); ++number) {
            // Listed numbers were checked above. What remains is, for example, only 0 in
            // MeshElementOrderType, but 199991 numbers in ComponentMessageType.
            if (names.count(number) != 0)
                continue;
            e->value = number;
            // ASSERT stops at the first wrong number. With ranges this wide, EXPECT could print a
            // failure for every number in a gap. It also ends the whole test, so later classes are
            // not reached in that run.
            ASSERT_STREQ(e->toString(false), "") << number;
            ASSERT_STREQ(e->toString(true), "") << number;
        }
        // One past the end, such as 25 for LoadType, must read as empty text in the same way as a
        // gap.
        e->value = static_cast<uint32_t>(c.maxValue) + 1;
        EXPECT_STREQ(e->toString(false), "");

        // A miss leaves the reset value, whatever was held before.
        e->value = static_cast<uint32_t>(c.maxValue);
        // The object holds the largest value at this point, which differs from the reset value in
        // every row. A miss that left the old value alone would therefore show up in the next
        // check.
        EXPECT_FALSE(e->fromString("NoSuchNameInAnyEnumeration", false));
        EXPECT_EQ(e->value, c.resetValue);
        // The catalogue entry states the reset value separately from the object's behaviour, so
        // both are held to the row.
        EXPECT_EQ(info->resetValue, c.resetValue);
    }
}

// Covers the default constructor, which the table never calls because its factory passes a number
// each time.
TEST(EnumCatalogue, DefaultConstructionHoldsTheResetValue)
{
    // The lowest named value: 0 where a class names 0, else its first value.
    struct Case {
        uint32_t actual;
        uint32_t expected;
    };
    // The first three classes name 0. The other six are all the classes in the table whose reset
    // value is 1, where a default left at 0 would fall in a gap.
    const Case cases[] = {
        {LoadType().value, 0},
        {PersistenceType().value, 0},
        {SolveStateType().value, 0},
        {MeshElementOrderType().value, 1},
        {VolumetricModelType().value, 1},
        {VolumetricModelFileEncodingType().value, 1},
        {PrescribedTranslationType().value, 1},
        {PrescribedRotationType().value, 1},
        {ElementDeletionCriteriaType().value, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
    // A number given to the constructor is kept as it is and does not fall back to the reset
    // value.
    EXPECT_EQ(LoadType(17).value, 17u);
}

// The table checks numbers and texts but never touches the constants that code refers to by name,
// so a sample of them is pinned here.
TEST(EnumCatalogue, NamedConstantsCarryTheListedNumbers)
{
    EXPECT_EQ(LoadType::eHeatPower, 24u);
    EXPECT_EQ(LoadType::eForce, 6u);
    // The same word has other numbers in other classes: Surface is 2 in GeometryReferenceType and
    // 6 in MeshFieldTopologyType.
    EXPECT_EQ(MeshFieldType::eSurface, 30017u);
    EXPECT_EQ(SolveStateType::eCancelled, 300u);
    // Spelled with one l here and with two in SolveStateType above. Both spellings match the
    // listed names, so they must not be made uniform.
    EXPECT_EQ(SolverStudyStatusType::eCanceled, 4u);
    EXPECT_EQ(DesignationGDGeometryFluidType::ePreserve, 3u);
    EXPECT_EQ(SolverParameterType::eSectionType, 12u);
    EXPECT_EQ(ComponentMessageType::eInjectionMoldingEnd, 199999u);
    EXPECT_EQ(ProcessConditionsType::eNone, 0u);
}

} // namespace
} // namespace LumarekDataModel
