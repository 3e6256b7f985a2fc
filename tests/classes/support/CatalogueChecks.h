#pragma once

// Table-driven checks of generated classes created through the type registry: the key and kind of
// every level of their table chain, the values a new object holds, and the declared member order.

#include <map>
#include <string>
#include <vector>

#include "ClassTables.h"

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

const ClassTables::Level& idLevel();
const ClassTables::Level& attributeLevel();

// Each class is created by its name in any letter case, has that name as type name, and has exactly
// these levels.
void expectChains(const Chains& chains);

// A default-constructed object of each type holds the expected value under the key.
void expectDefaults(const std::vector<DefaultValue>& values);

void expectDeclaredOrders(const DeclaredOrders& orders);

} // namespace CatalogueChecks
