/*
 * Checks how the mesh classes relate to one another: that two mesh types stay distinct, that
 * property tables link to the right parent, and that fields start with the expected persistence
 * and ids. The tests build objects directly and share no data.
 */
#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"

using namespace LumarekDataModel;

TEST(MeshClasses, SurfaceAndUnstructuredMeshesWithTheSameKeysAreNeverEqual)
{
    SurfaceMesh surface;
    UnstructuredMesh unstructured;
    // Equality is asked from both sides, since each call is made on an object of a different class
    // and one could accept what the other rejects.
    EXPECT_FALSE(surface.isEqual(unstructured, false, false));
    EXPECT_FALSE(unstructured.isEqual(surface, false, false));
    EXPECT_NE(surface.getPropertyTable().entries, unstructured.getPropertyTable().entries);
}

TEST(MeshClasses, MeshBasesChainStraightToTheUniqueObject)
{
    EXPECT_EQ(MeshBase().getPropertyTable(), MeshBase::getStaticPropertyTable());
    EXPECT_EQ(MeshField().getPropertyTable(), MeshField::getStaticPropertyTable());
    // LumarekUniqueFileObject has no table of its own.
    EXPECT_EQ(MeshField().getPropertyTable().baseGetter, &LumarekUniqueObject::getStaticPropertyTable);
    EXPECT_EQ(MeshEncodingBase().getPropertyTable().baseGetter, &LumarekUniqueObject::getStaticPropertyTable);
    EXPECT_EQ(UnstructuredMesh().getPropertyTable(), UnstructuredMesh::getStaticPropertyTable());
}

TEST(MeshClasses, MeshFieldsStartPersistentAndSurfaceMeshFieldsHaveIdsOfTheirOwn)
{
    MeshField field;
    EXPECT_EQ(field.persistence.value, PersistenceType::ePersistent);
    EXPECT_FALSE(field.Encoding.target);
    EXPECT_EQ(MeshEncodingBase().persistence.value, PersistenceType::ePersistent);

    SurfaceMesh mesh;
    EXPECT_STREQ(mesh.Nodes.getTypeName(), "MeshField");
    EXPECT_STREQ(mesh.Elements.getTypeName(), "MeshField");
    EXPECT_NE(mesh.Nodes.getId(), mesh.Elements.getId());
    EXPECT_NE(mesh.Nodes.getId(), mesh.getId());

    // Copying keeps the ids of the embedded fields, whereas constructing a mesh gives its two
    // fields ids that differ from each other and from the mesh.
    SurfaceMesh copy(mesh);
    EXPECT_EQ(copy.Nodes.getId(), mesh.Nodes.getId());
    EXPECT_EQ(copy.Elements.getId(), mesh.Elements.getId());
}
