// Reading names (case, scope prefixes, misses) and keeping names a class does not know.
// The registry of kept names lives for the whole process, so each test that keeps names uses
// classes and texts no other test in this file keeps.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/core/ValueConversions.h"
#include "datamodel/enums/LumarekEnums.h"

namespace LumarekDataModel {
namespace {

// Wraps a concrete enum class in a factory, so that one case table can mix classes that share the
// LumarekEnum base. The object is built when the factory is called, so a row cannot inherit a
// value from an earlier one.
template <class E>
std::function<std::unique_ptr<LumarekEnum>()> maker()
{
    return [] { return std::make_unique<E>(); };
}

// One read with keeping switched off. expectedValue is checked on a miss too, because a failed
// read still writes the value: 0, or the class's first value where it has no 0, as with
// MeshElementOrderType and 1.
struct ReadCase {
    const char* what;
    std::function<std::unique_ptr<LumarekEnum>()> make;
    const char* text;
    bool expectedAnswer;
    uint32_t expectedValue;
};

TEST(EnumRead, NamesScopesAndMisses)
{
    // A prefix is dropped without being compared with the class, so "LoadType::steadystate" read
    // as a SolveStateType still gives 30. Just the first scope goes: "A::B::Fill" becomes
    // "B::Fill" and misses. Blanks are not trimmed, and spelling belongs to the class: "Cancelled"
    // is 300 for SolveStateType but a miss for SolverStudyStatusType, which has "Canceled" as 4.
    const ReadCase cases[] = {
        {"small letters", maker<SolveStateType>(), "steadystate", true, 30},
        {"as spelled", maker<SolveStateType>(), "SteadyState", true, 30},
        {"capitals", maker<SolveStateType>(), "STEADYSTATE", true, 30},
        {"mixed case", maker<SolveStateType>(), "sTeAdYsTaTe", true, 30},
        {"class scope", maker<SolveStateType>(), "SolveStateType::SteadyState", true, 30},
        {"any scope, not compared", maker<SolveStateType>(), "LoadType::steadystate", true, 30},
        {"empty scope", maker<SolveStateType>(), "::Fill", true, 3},
        {"two scopes", maker<SolveStateType>(), "A::B::Fill", false, 0},
        {"leading blank", maker<SolveStateType>(), " Fill", false, 0},
        {"trailing blank", maker<SolveStateType>(), "Fill ", false, 0},
        {"empty text", maker<SolveStateType>(), "", false, 0},
        {"scope only", maker<SolveStateType>(), "SolveStateType::", false, 0},
        {"single colon", maker<SolveStateType>(), "SolveStateType:Fill", false, 0},
        {"other class's spelling", maker<SolveStateType>(), "Canceled", false, 0},
        {"two l", maker<SolveStateType>(), "Cancelled", true, 300},
        {"one l", maker<SolverStudyStatusType>(), "Canceled", true, 4},
        {"two l unknown here", maker<SolverStudyStatusType>(), "Cancelled", false, 0},
        {"capital scope and name", maker<BinaryVariableType>(), "BinaryVariableType::UINT64", true, 2},
        {"lower-cased id", maker<BinaryVariableType>(), "lumarekuniqueid", true, 4},
        {"miss keeps nothing", maker<BinaryVariableType>(), "Int16", false, 0},
        {"small plane", maker<PlaneType>(), "zx", true, 2},
        {"reversed plane", maker<PlaneType>(), "XZ", false, 0},
        {"Surface of fields", maker<MeshFieldType>(), "Surface", true, 30017},
        {"Surface of topology", maker<MeshFieldTopologyType>(), "Surface", true, 6},
        {"Surface of meshes", maker<MeshType>(), "Surface", true, 2},
        {"multiblock", maker<MeshType>(), "multiblock", true, 3},
        {"Fixed constraint", maker<ConstraintType>(), "Fixed", true, 1},
        {"Fixed degree of freedom", maker<ConstraintDOFType>(), "Fixed", true, 1},
        {"value named like a class", maker<SolverParameterType>(), "SolverParameterType::SectionType", true, 12},
        {"value named like a class, bare", maker<SolverParameterType>(), "CFDAnalysisType", true, 9},
        {"capital acronym", maker<SolverQuenlaOptimizationMethodType>(), "sera", true, 2},
        {"capital yield", maker<MaterialYieldCriterionType>(), "VONMISES", true, 0},
        {"milling lower", maker<ProcessConditionsMillingType>(), "twopointfiveaxis", true, 0},
        {"milling 4", maker<ProcessConditionsMillingType>(), "TwoAxis", true, 4},
        {"component message end", maker<ComponentMessageSourceType>(), "InjectionMoldingEnd", true, 199999},
        {"fluid preserve", maker<DesignationGDGeometryFluidType>(), "Preserve", true, 3},
        {"non-ASCII byte is not folded", maker<SolveStateType>(), "F\xC4\xB0LL", false, 0},
        // Classes without a value 0: a miss leaves their first value.
        {"order miss", maker<MeshElementOrderType>(), "Quadratic", false, 1},
        {"order empty", maker<MeshElementOrderType>(), "", false, 1},
        {"order hit", maker<MeshElementOrderType>(), "PARABOLIC", true, 2},
        {"model miss", maker<VolumetricModelType>(), "Voxel", false, 1},
        {"encoding miss", maker<VolumetricModelFileEncodingType>(), "Json", false, 1},
        {"translation miss", maker<PrescribedTranslationType>(), "Rotation", false, 1},
        {"rotation miss", maker<PrescribedRotationType>(), "Displacement", false, 1},
        {"deletion miss", maker<ElementDeletionCriteriaType>(), "Never", false, 1},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<LumarekEnum> e = c.make();
        e->value = 12345; // a miss must not leave what was held before
        // Passing false matters beyond this test: a miss must not enter the process-wide registry,
        // since a later test expects 301 from SolveStateType and 3 from PlaneType for their first
        // kept texts.
        EXPECT_EQ(e->fromString(c.text, false), c.expectedAnswer);
        EXPECT_EQ(e->value, c.expectedValue);
    }
}

TEST(EnumRead, StripScopePrefix)
{
    // The first colon decides. If another colon follows it directly, the text up to and including
    // the pair is cut, so "A::B::Force" leaves "B::Force" and "::" leaves nothing. If not, the
    // text stays whole: "A:b::c" is unchanged although a pair comes later.
    const LoadType e;
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Force", "Force"},         {"LoadType::Force", "Force"}, {"::Force", "Force"},
        {"A::B::Force", "B::Force"}, {"A:b", "A:b"},               {"A:b::c", "A:b::c"},
        {":", ":"},                 {"::", ""},                   {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(e.stripScopePrefix(c.text), c.expected) << c.text;
}

TEST(EnumRead, PrintingANameReturnsOneStaticText)
{
    SolveStateType state(SolveStateType::eSteadyState);
    const char* first = state.toString(false);
    EXPECT_STREQ(first, "SteadyState");
    // On const char* operands EXPECT_EQ compares addresses, not characters. The same pointer has
    // to come back for either flag and from another object holding 30, so the text cannot belong
    // to the object that printed it.
    EXPECT_EQ(state.toString(true), first);
    EXPECT_EQ(SolveStateType(30).toString(false), first);

    // 8 lies below the largest value, 300, but has no name. Such a gap prints the shared empty
    // text and not a null pointer, so the result is still a valid C string.
    SolveStateType gap(8);
    EXPECT_STREQ(gap.toString(false), "");
    EXPECT_EQ(gap.toString(false), LumarekEnum::emptyText());
}

// expectedFirst is the class's largest value plus one, for example 301 for SolveStateType, whose
// largest is 300.
struct FirstKeptCase {
    const char* what;
    std::function<std::unique_ptr<LumarekEnum>()> make;
    uint32_t expectedFirst;
};

TEST(EnumUnknownNames, NumberedAboveTheLargestValuePerClass)
{
    const FirstKeptCase cases[] = {
        {"solve states", maker<SolveStateType>(), 301},
        {"planes", maker<PlaneType>(), 3},
        {"loads", maker<LoadType>(), 25},
        {"unit categories", maker<UnitCategoryType>(), 41},
        {"mesh fields", maker<MeshFieldType>(), 50005},
        {"component messages", maker<ComponentMessageType>(), 200000},
        {"component message sources", maker<ComponentMessageSourceType>(), 200000},
        {"element orders", maker<MeshElementOrderType>(), 3},
        {"persistence", maker<PersistenceType>(), 2},
    };
    // The same two texts in every class: each class numbers its own list.
    for (const FirstKeptCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<LumarekEnum> e = c.make();
        EXPECT_TRUE(e->fromString("NewerKind", true));
        EXPECT_EQ(e->value, c.expectedFirst);
        EXPECT_TRUE(e->fromString("OtherKind", true));
        EXPECT_EQ(e->value, c.expectedFirst + 1);
        // Reading the first text again must find its entry and not append another. For planes the
        // three reads give 3, 4 and 3.
        EXPECT_TRUE(e->fromString("NewerKind", true));
        EXPECT_EQ(e->value, c.expectedFirst);
        EXPECT_STREQ(e->toString(true), "NewerKind");
        EXPECT_STREQ(e->toString(false), "");
    }
}

TEST(EnumUnknownNames, BinaryVariableTypeWorkedExample)
{
    struct Step {
        const char* text;
        bool keepUnknown;
        uint32_t value;
        bool answer;
        const char* printedPlain;
        const char* printedKept;
    };
    // The rows depend on their order. The first "Int16" is a miss that stores nothing and falls
    // back to 0, which prints as "Int32". The second keeps the text and gets 6, "Int8" follows
    // with 7, and the last "Int16" finds its entry and gets 6 again.
    const Step steps[] = {
        {"Float64", false, 1, true, "Float64", "Float64"},
        {"BinaryVariableType::UINT64", false, 2, true, "UInt64", "UInt64"},
        {"Int16", false, 0, false, "Int32", "Int32"},
        {"Int16", true, 6, true, "", "Int16"},
        {"Int8", true, 7, true, "", "Int8"},
        {"Int16", true, 6, true, "", "Int16"},
    };
    BinaryVariableType e;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(e.fromString(s.text, s.keepUnknown), s.answer);
        EXPECT_EQ(e.value, s.value);
        EXPECT_STREQ(e.toString(false), s.printedPlain);
        EXPECT_STREQ(e.toString(true), s.printedKept);
    }
}

TEST(EnumUnknownNames, CaseVariantsAndPrefixes)
{
    ContactType a;
    ContactType b;
    ASSERT_TRUE(a.fromString("NewKind", true));
    ASSERT_TRUE(b.fromString("newKind", true));
    // Kept texts are compared exactly, unlike the names a class knows: "NewKind" and "newKind" are
    // two entries, and both keep their spelling for writing back.
    EXPECT_NE(a.value, b.value);
    EXPECT_STREQ(a.toString(true), "NewKind");
    EXPECT_STREQ(b.toString(true), "newKind");

    // The scope is dropped before keeping; the same text read into two objects shares a number.
    ContactType c;
    ASSERT_TRUE(c.fromString("ContactType::NewKind", true));
    EXPECT_EQ(c.value, a.value);
    EXPECT_STREQ(c.toString(true), "NewKind");

    // A single colon is no scope: the whole text is kept and written back.
    ContactType d;
    ASSERT_TRUE(d.fromString("A:b", true));
    EXPECT_GT(d.value, 5u);
    EXPECT_STREQ(d.toString(true), "A:b");

    // A copy keeps the number and so the text.
    const ContactType copy = a;
    EXPECT_STREQ(copy.toString(true), "NewKind");
}

TEST(EnumUnknownNames, EmptyTextIsKeptAndWrittenEmpty)
{
    DampingType e;
    EXPECT_FALSE(e.fromString("", false));
    EXPECT_EQ(e.value, 0u);
    EXPECT_TRUE(e.fromString("", true));
    // An empty printout cannot tell a kept empty text from a number without text, so the number is
    // what proves that the text took a place in the list.
    EXPECT_EQ(e.value, 2u);
    EXPECT_STREQ(e.toString(true), "");
    EXPECT_EQ(elementToJsonText(e), "\"\"");
}

TEST(EnumUnknownNames, NullTargetKeepsNothing)
{
    PointMassType e;
    // With no target to receive the number, registration answers false and must leave the list as
    // it was. 2 is the first free number of this class, so the lookup below would find the text if
    // it had been stored.
    EXPECT_FALSE(e.registerUnknownValue("PointMassType", "Heavy", nullptr));
    EXPECT_STREQ(e.getUnknownValueText("PointMassType", 2), "");
    // Had "Heavy" been kept above, "Light" would get 3.
    ASSERT_TRUE(e.fromString("Light", true));
    EXPECT_EQ(e.value, 2u);
}

TEST(EnumUnknownNames, UnkeptNumbersAboveTheLargestPrintEmpty)
{
    // Nothing is kept for this class, so 1000 has no text behind it. The lookup must answer with
    // an empty string and not read past the end of the list; an enumeration name without a list
    // gets the same answer.
    RigidBodyConnectorType e(1000);
    EXPECT_STREQ(e.toString(true), "");
    EXPECT_STREQ(e.toString(false), "");
    EXPECT_STREQ(e.getUnknownValueText("NoSuchEnumerationType", 1000), "");
    // Numbers that wrap below the largest value are not positions either.
    RigidBodyConnectorType wrapped(0xFFFFFFFFu);
    EXPECT_STREQ(wrapped.toString(true), "");
}

TEST(EnumUnknownNames, KeptTextsStayReadableWhileTheListGrows)
{
    MeshEncodingType first;
    ASSERT_TRUE(first.fromString("Wavelet", true));
    // The pointer is taken before the list grows. "Wavelet" is short enough for common std::string
    // implementations to store it inside the string object, so a container that moves its strings
    // while growing would leave this pointer dangling.
    const char* kept = first.toString(true);
    std::vector<std::string> texts;
    for (int i = 0; i < 2000; ++i) {
        MeshEncodingType e;
        ASSERT_TRUE(e.fromString(("Codec" + std::to_string(i)).c_str(), true));
    }
    EXPECT_STREQ(kept, "Wavelet");
    EXPECT_EQ(first.toString(true), kept);
}

TEST(EnumJsonText, NamesKeptTextsAndEscapes)
{
    EXPECT_EQ(elementToJsonText(ResultDisplayType(ResultDisplayType::eColorMap)), "\"ColorMap\"");
    EXPECT_EQ(elementToJsonText(SolveStateType(8)), "\"\"");
    EXPECT_EQ(elementToJsonText(PlaneType(PlaneType::eZX)), "\"ZX\"");

    ResultDisplayType quoted;
    ASSERT_TRUE(quoted.fromString("Say \"hi\"", true));
    EXPECT_EQ(elementToJsonText(quoted), R"("Say \"hi\"")");

    ResultDisplayType slashed;
    // Escaping belongs to the JSON step: the registry keeps the text as read, so toString gives
    // one backslash where the JSON text holds two.
    ASSERT_TRUE(slashed.fromString("C:\\maps", true));
    EXPECT_STREQ(slashed.toString(true), "C:\\maps");
    EXPECT_EQ(elementToJsonText(slashed), R"("C:\\maps")");

    ProcessConditionsType scoped;
    ASSERT_TRUE(scoped.fromString("ProcessConditionsType::Casting\\Sand", true));
    EXPECT_EQ(elementToJsonText(scoped), R"("Casting\\Sand")");
}

} // namespace
} // namespace LumarekDataModel
