/*
 * Checks how the type registry turns a name into an object. A list written by hand drives the
 * broad test, which asks for each class in several spellings and looks at the state of the new
 * object. The other tests cover what a list cannot show: that two calls give two objects, that the
 * dynamic type is the named class, and that unknown names give an empty pointer. The registry is
 * reached through one static function, so the tests need no set-up and no order.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/TypeRegistry.h"
#include "support/CatalogueChecks.h"

using namespace LumarekDataModel;
using CatalogueChecks::lowered;
using CatalogueChecks::capitals;

namespace {

// Every class of the core value classes, the loads, the meshes, the geometry idealizations, planes,
// transformations and volumetric models, and the injection-moulding parameters built so far.
const std::vector<std::string> registeredNames = {
    "Point2d", "Point3d", "Vector3d", "Dim3Int64", "PairFloat64", "Attribute", "SimulationParameterBase",
    "AdaptiveMeshRefinementSettings", "ApplicationData", "ApplicationDataItem",
    "LoadBase", "ForceLoad", "GravityLoad", "PressureLoad", "TemperatureLoad", "TotalHeatGenerationLoad",
    "TransientForceLoad", "TransientPressureLoad", "VolumetricFlowSource",
    "MeshBase", "StructuredMesh", "SurfaceMesh", "UnstructuredMesh", "MeshField", "MeshEncodingBase",
    "VolumetricModelBase", "VolumetricModel",
    "GeometryIdealizationBase", "Sphere", "Plane3d", "TransformationBase", "TransformationOffset",
    "TransformationSymmetryPlane", "TransformationTranslation",
    "InjectionMoldingParameterBase", "Tcode", "TcodeEdit",
};

} // namespace

TEST(TypeRegistry, CreatesEveryClassByItsNameInAnyCase)
{
    for (const std::string& name : registeredNames) {
        // For ForceLoad the spellings are ForceLoad, forceload and FORCELOAD.
        for (const std::string& spelling : {name, lowered(name), capitals(name)}) {
            SCOPED_TRACE(spelling);
            std::shared_ptr<LumarekUniqueObject> object = TypeRegistry::createObject(spelling);
            // Stops the test here on an empty pointer, as the checks below dereference it.
            ASSERT_TRUE(object);
            // Whatever spelling was asked for, the object reports the name in its declared case.
            EXPECT_STREQ(object->getTypeName(), name.c_str());
            EXPECT_EQ(object->state, eNew);
            // 32 hexadecimal digits and 4 dashes, the length of a UUID's text.
            EXPECT_EQ(object->getId().toString().size(), 36u);
            // A count of one shows that the registry keeps no share of the object it hands out.
            EXPECT_EQ(object.use_count(), 1);
        }
    }
}

TEST(TypeRegistry, EachCallCreatesADistinctObject)
{
    auto first = TypeRegistry::createObject("ForceLoad");
    auto second = TypeRegistry::createObject("forceload");
    ASSERT_TRUE(first && second);
    // Both objects are still alive here, so different addresses do mean different objects.
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first->getId(), second->getId());
    EXPECT_TRUE(std::dynamic_pointer_cast<ForceLoad>(first));
}

TEST(TypeRegistry, CreatesExactlyTheNamedClassNotABase)
{
    EXPECT_TRUE(std::dynamic_pointer_cast<TransientForceLoad>(TypeRegistry::createObject("TransientForceLoad")));
    auto base = TypeRegistry::createObject("LoadBase");
    ASSERT_TRUE(base);
    // Without this check, a registry that answered a base name with a derived class would pass the
    // pointer test above.
    EXPECT_FALSE(std::dynamic_pointer_cast<ForceLoad>(base));
    EXPECT_STREQ(base->getTypeName(), "LoadBase");
}

TEST(TypeRegistry, NamesThatAreNotRegisteredGiveAnEmptyPointer)
{
    // Case is ignored in a lookup but spaces are not: a leading, trailing or inner space makes
    // ForceLoad an unknown name. Base types such as LumarekUniqueObject are refused as well.
    for (const char* name : {"", "NoSuchClass", "LumarekUniqueObject", "LumarekUniqueFileObject", "LumarekObject",
                             "ExternalFile", "ExternalSerializer", "BinarySerializer", "LoadType",
                             "LumarekObjectsArray<PairFloat64>", " ForceLoad", "ForceLoad ", "Force Load"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(TypeRegistry::createObject(name));
    }
}
