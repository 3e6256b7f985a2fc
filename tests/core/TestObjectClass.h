#pragma once

#include <memory>

#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/PropertyTable.h"

// The overrides of a generated class, for the small classes that tests define: the kept type name
// or the class's own name, a clone, the data base and the class's own property table. The class
// defines getStaticPropertyTable itself.
#define LUMAREK_TEST_OBJECT_CLASS(Class)                                                                   \
    const char* getTypeName() const override { return loadedTypeName.empty() ? #Class : loadedTypeName.c_str(); } \
    std::shared_ptr<::LumarekDataModel::LumarekObject> clone() const override                           \
    {                                                                                                      \
        return std::shared_ptr<::LumarekDataModel::LumarekObject>(new Class(*this));                     \
    }                                                                                                      \
    void* getDataBase() override { return this; }                                                          \
    ::LumarekDataModel::PropertyTable getPropertyTable() const override { return getStaticPropertyTable(); } \
    static ::LumarekDataModel::PropertyTable getStaticPropertyTable();
