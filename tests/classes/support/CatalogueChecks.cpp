#include "CatalogueChecks.h"

#include <cctype>
#include <cstdio>

#include <gtest/gtest.h>

#include "datamodel/core/TypeRegistry.h"
#include "datamodel/core/PropertyDescriptor.h"

using namespace LumarekDataModel;

namespace CatalogueChecks {

namespace {

std::string normalisedDouble(const std::string& text)
{
    char out[64];
    std::snprintf(out, sizeof out, "%.17g", std::stod(text));
    return out;
}

std::string spelledIn(std::string text, int (*convert)(int))
{
    for (char& c : text) {
        c = static_cast<char>(convert(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

const ClassTables::Level& idLevel()
{
    static const ClassTables::Level level = {{"Id", ePropertyString}};
    return level;
}

const ClassTables::Level& attributeLevel()
{
    static const ClassTables::Level level = {{"Type", ePropertyEnum}};
    return level;
}

void expectChains(const Chains& chains)
{
    for (const auto& [name, levels] : chains) {
        SCOPED_TRACE(name);
        auto object = TypeRegistry::createObject(name);
        ASSERT_TRUE(object);
        EXPECT_STREQ(object->getTypeName(), name.c_str());
        EXPECT_EQ(ClassTables::chainOf(*object), levels);
        for (const std::string& spelling : {spelledIn(name, std::tolower), spelledIn(name, std::toupper)}) {
            auto other = TypeRegistry::createObject(spelling);
            ASSERT_TRUE(other) << spelling;
            EXPECT_STREQ(other->getTypeName(), name.c_str());
        }
    }
}

void expectDefaults(const std::vector<DefaultValue>& values)
{
    for (const DefaultValue& row : values) {
        SCOPED_TRACE(std::string(row.type) + " \"" + row.key + "\"");
        auto object = TypeRegistry::createObject(row.type);
        ASSERT_TRUE(object);
        const PropertyDescriptor* property = ClassTables::findProperty(*object, row.key);
        ASSERT_NE(property, nullptr);
        const std::string expected = property->kind == ePropertyDouble ? normalisedDouble(row.expected) : row.expected;
        EXPECT_EQ(ClassTables::describe(*object, *property), expected);
    }
}

void expectDeclaredOrders(const DeclaredOrders& orders)
{
    for (const auto& [name, keys] : orders) {
        SCOPED_TRACE(name);
        auto object = TypeRegistry::createObject(name);
        ASSERT_TRUE(object);
        EXPECT_EQ(ClassTables::ownKeysByMemberPosition(*object), keys);
    }
}

} // namespace CatalogueChecks
