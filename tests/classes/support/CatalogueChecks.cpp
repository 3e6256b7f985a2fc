/*
 * Creates classes by name through the type registry and compares what their descriptors and
 * members show with tables supplied by the tests. Most checks follow one path: make the object,
 * read it through ClassTables, compare, with a trace naming the class. ASSERT returns from the
 * helper it stands in, so a class that cannot be created ends that helper's loop while the calling
 * test goes on. Nothing is carried over between calls but two constant levels.
 */
#include "CatalogueChecks.h"

#include <cctype>
#include <cstdio>

#include <gtest/gtest.h>

#include "datamodel/core/TypeRegistry.h"
#include "datamodel/core/PropertyDescriptor.h"

using namespace LumarekDataModel;

namespace CatalogueChecks {

namespace {

// Brings an expected number into the form ClassTables::describe writes, so "1e3" becomes "1000"
// and "0.1" becomes "0.10000000000000001". The format must stay the same in both places. std::stod
// throws on text that does not start with a number.
std::string normalisedDouble(const std::string& text)
{
    char out[64];
    std::snprintf(out, sizeof out, "%.17g", std::stod(text));
    return out;
}


} // namespace

std::string lowered(std::string text)
{
    for (char& c : text) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF, which a plain char can hold.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string capitals(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string alternating(std::string text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Even positions become lower case and odd ones upper case, so "Tset" turns into "tSeT".
        text[i] = static_cast<char>(i % 2 == 0 ? std::tolower(c) : std::toupper(c));
    }
    return text;
}

const ClassTables::Level& idLevel()
{
    // The level is built on the first call, so tables at namespace scope in other files can use it
    // during their own initialisation.
    static const ClassTables::Level level = {{"Id", ePropertyString}};
    return level;
}

const ClassTables::Level& attributeLevel()
{
    static const ClassTables::Level level = {{"Type", ePropertyEnum}};
    return level;
}

void expectCreatedByName(const Chains& chains)
{
    for (const auto& entry : chains) {
        const std::string& name = entry.first;
        SCOPED_TRACE(name);
        auto object = TypeRegistry::createObject(name);
        ASSERT_TRUE(object);
        EXPECT_STREQ(object->getTypeName(), name.c_str());
        // A class that inherited clone from its base would return an object with the base's type
        // name.
        EXPECT_STREQ(object->clone()->getTypeName(), name.c_str());
        for (const std::string& spelling :
             {lowered(name), capitals(name), alternating(name)}) {
            auto other = TypeRegistry::createObject(spelling);
            ASSERT_TRUE(other) << spelling;
            // Whatever spelling was asked for, the object reports the stored one: "vent", "VENT"
            // and "vEnT" all give "Vent".
            EXPECT_STREQ(other->getTypeName(), name.c_str());
        }
    }
}

void expectChains(const Chains& chains)
{
    expectCreatedByName(chains);
    for (const auto& [name, levels] : chains) {
        SCOPED_TRACE(name);
        auto object = TypeRegistry::createObject(name);
        ASSERT_TRUE(object);
        EXPECT_EQ(ClassTables::chainOf(*object), levels);
    }
}

void expectNoDefaultTexts(const Chains& chains, const std::map<std::string, std::string>& defaultTexts)
{
    for (const auto& entry : chains) {
        auto object = TypeRegistry::createObject(entry.first);
        ASSERT_TRUE(object) << entry.first;
        for (const auto& level : ClassTables::descriptorsOf(*object)) {
            for (const PropertyDescriptor* d : level) {
                SCOPED_TRACE(entry.first + " " + d->name);
                EXPECT_STREQ(d->secondName, d->name);
                EXPECT_STREQ(d->thirdName, d->name);
                // The lookup uses the key alone, so a key listed here must carry the same default
                // text in every class and on every level where it occurs.
                const auto text = defaultTexts.find(d->name);
                if (text != defaultTexts.end()) {
                    EXPECT_TRUE(d->hasDefault);
                    EXPECT_STREQ(d->defaultText, text->second.c_str());
                } else {
                    EXPECT_FALSE(d->hasDefault);
                    EXPECT_EQ(d->defaultText, nullptr);
                }
            }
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
        // Only doubles are normalised. Other kinds must be written exactly as describe gives them.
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

void expectModifiedOwners(const std::vector<OwnedMember>& members)
{
    for (const OwnedMember& c : members) {
        SCOPED_TRACE(std::string(c.type) + " " + c.member);
        auto object = TypeRegistry::createObject(c.type);
        ASSERT_TRUE(object);
        // Owner and member are both marked loaded first, so that neither counts as modified before
        // the change.
        object->setLoaded(false);
        LumarekObject& member = c.memberOf(*object);
        member.setLoaded(false);
        EXPECT_FALSE(object->isModified());
        member.setModified();
        ASSERT_TRUE(member.isModified());
        // The owner's own state must not move. If isModified is then true, the answer came from
        // looking at the member.
        EXPECT_EQ(object->state, eLoaded);
        EXPECT_EQ(object->isModified(), c.countsTowardsOwner);
    }
}

} // namespace CatalogueChecks
