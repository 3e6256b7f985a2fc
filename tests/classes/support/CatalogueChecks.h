#pragma once

// Table-driven checks of generated classes created through the type registry: the key and kind of
// every level of their table chain, the values a new object holds, and the declared member order.

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassTables.h"
#include "datamodel/core/TypeRegistry.h"

namespace CatalogueChecks {

// Class name -> the levels of its chain, its own level first, ending with the "Id" level.
using Chains = std::map<std::string, std::vector<ClassTables::Level>>;

struct DefaultValue {
    const char* type;
    const char* key;
    // As ClassTables::describe writes it; a double may be written in any form std::stod reads.
    std::string expected;
};

// Class name -> its own keys in member declaration order.
using DeclaredOrders = std::map<std::string, std::vector<std::string>>;

// A name spelled all lower case, all capitals, and with every other letter flipped, so that
// neither the stored nor a uniform case is what is looked up.
std::string lowered(std::string text);
std::string capitals(std::string text);
std::string alternating(std::string text);

const ClassTables::Level& idLevel();
const ClassTables::Level& attributeLevel();

// Each class is created by its name in any letter case, and it and its clone have that name as
// type name.
void expectCreatedByName(const Chains& chains);

// As expectCreatedByName, and each class has exactly these levels.
void expectChains(const Chains& chains);

// Every entry along each chain repeats its key in its other two names and has no default text,
// but for the keys given here with the default text they carry.
void expectNoDefaultTexts(const Chains& chains, const std::map<std::string, std::string>& defaultTexts = {});

// A default-constructed object of each type holds the expected value under the key.
void expectDefaults(const std::vector<DefaultValue>& values);

void expectDeclaredOrders(const DeclaredOrders& orders);

// Each class named, made by the registry, is a Base that carries the library's version and passes check.
template <class Base, class Check>
void expectMadeWithLibraryVersion(std::initializer_list<const char*> names, Check check)
{
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto object = LumarekDataModel::TypeRegistry::createObject(name);
        auto* made = dynamic_cast<Base*>(object.get());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Version.major, 14);
        EXPECT_EQ(made->Version.minor, 160);
        EXPECT_EQ(made->Version.patch, 5);
        check(*made);
    }
}

// A member container of a class, and whether a change to it alone makes its owner modified.
struct OwnedMember {
    const char* type;
    const char* member;
    std::function<LumarekDataModel::LumarekObject&(LumarekDataModel::LumarekObject&)> memberOf;
    bool countsTowardsOwner;
};

// For each member of a loaded owner: the owner is modified after the member is exactly when it counts.
void expectModifiedOwners(const std::vector<OwnedMember>& members);

} // namespace CatalogueChecks
