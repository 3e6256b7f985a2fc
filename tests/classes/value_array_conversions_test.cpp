// The value arrays' conversions, one row per JSON input: the code read answers and, for a read that
// succeeded, the text the array hands to the writer.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/containers/LumarekArrayImpl.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageLog.h"
#include "support/ProjectFiles.h"

using namespace LumarekDataModel;
using ProjectFiles::parse;

namespace {

// The check each value-array element row of the kind table makes: it must tell a type that has a
// conversion from one that has none, or a row without a conversion would build and fail to link.
static_assert(hasArrayElementConversion<MeshFieldType>::value, "an enumeration converts by its names");
static_assert(hasArrayElementConversion<std::int16_t>::value, "every signed integer converts");
static_assert(!hasArrayElementConversion<std::uint16_t>::value, "unsigned integers have no conversion");
static_assert(!hasArrayElementConversion<LumarekVersion>::value, "versions have no conversion");

struct Conversion {
    const char* type;
    const char* json;
    int code;
    // The elements' texts at level 0, one per line, without the indentation; for a failed read the
    // elements converted before the failure.
    std::vector<std::string> texts;
};

// Reads json into a LumarekArray<V> and gives the code and the element texts.
template <class V>
std::pair<int, std::vector<std::string>> readAs(const Json::Value& json)
{
    LoadContext context("C:\\projects\\p", eFilePerObject);
    MessageLog log;
    LoadOptions options;
    LumarekArray<V> array;
    const int code = array.read(context, LumarekJson(json), &log, &options);
    EXPECT_TRUE(log.errors.empty() && log.infos.empty());
    std::vector<std::string> texts;
    for (const V& value : array.values) {
        texts.push_back(detail::arrayElementText(value));
    }
    return {code, texts};
}

std::pair<int, std::vector<std::string>> readAs(const std::string& type, const Json::Value& json)
{
    if (type == "double") return readAs<double>(json);
    if (type == "float") return readAs<float>(json);
    if (type == "int") return readAs<int>(json);
    if (type == "int64_t") return readAs<std::int64_t>(json);
    if (type == "bool") return readAs<bool>(json);
    if (type == "std::string") return readAs<std::string>(json);
    if (type == "LumarekUniqueId") return readAs<LumarekUniqueId>(json);
    if (type == "PlaneType") return readAs<PlaneType>(json);
    ADD_FAILURE() << "no row type " << type;
    return {0, {}};
}

} // namespace

TEST(ValueArrayConversions, EachInputReadsAndWritesByItsElementType)
{
    const std::vector<Conversion> rows = {
        {"double", "[1, null, 2.5]", 0, {"1.0", "null", "2.5"}},
        {"double", "[0.1, 1e20, -0.0, true]", 0, {"0.10000000000000001", "1e+20", "-0.0", "1.0"}},
        {"double", "[1, \"a\", 2]", -9974, {"1.0"}},
        {"double", "[[]]", -9974, {}},
        {"double", "[{}]", -9974, {}},
        {"float", "[[], {}, 0.1]", 0, {"null", "null", "0.100000001"}},
        {"float", "[[1]]", -9974, {}},
        {"int", "[3.7, true, null, -4]", 0, {"3", "1", "0", "-4"}},
        {"int", "[1, \"5\"]", -9974, {"1"}},
        {"int", "[5000000000]", -9975, {}},
        {"int64_t", "[5000000000, -3.9]", 0, {"5000000000", "-3"}},
        {"bool", "[0, 2, null, 0.5]", 0, {"false", "true", "false", "true"}},
        {"bool", "[\"true\"]", -9995, {}},
        {"std::string", "[\"q\\\"b\\\\n\\n\", 7, true, null]", 0, {"\"q\\\"b\\\\n\\n\"", "\"7\"", "\"true\"", "\"\""}},
        {"std::string", "[[\"a\"]]", -9995, {}},
        {"LumarekUniqueId", "[\"00000000-0000-0000-0000-000000000000\", \"ABCDEF-12\"]", 0,
         {"\"00000000-0000-0000-0000-000000000000\"", "\"ABCDEF-12\""}},
        {"LumarekUniqueId", "[\"ABCDEF-12\", \"not an id!\"]", -9978, {"\"ABCDEF-12\""}},
        {"PlaneType", "[\"XY\", \"Plane::ZX\", \"Diagonal\"]", 0, {"\"XY\"", "\"ZX\"", "\"Diagonal\""}},
        // A number where a name belongs is kept as the name it spells.
        {"PlaneType", "[3]", 0, {"\"3\""}},
        {"PlaneType", "[{}]", -9995, {}},
    };
    for (const Conversion& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.json);
        const auto result = readAs(row.type, parse(row.json));
        EXPECT_EQ(result.first, row.code);
        EXPECT_EQ(result.second, row.texts);
    }
    // A value that is no array empties the array and succeeds.
    for (const char* json : {"5", "\"x\"", "{}", "null", "[]"}) {
        SCOPED_TRACE(json);
        for (const char* type : {"double", "float", "int", "int64_t", "bool", "std::string", "LumarekUniqueId", "PlaneType"}) {
            EXPECT_EQ(readAs(type, parse(json)), (std::pair<int, std::vector<std::string>>{0, {}}));
        }
    }
}

TEST(ValueArrayConversions, TheJsonTextPutsEachElementOnALineIndentedByTheLevel)
{
    LumarekArray<double> values;
    EXPECT_EQ(values.toJsonText(1), "[]");
    values.values = {1.0, 2.5, std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(values.toJsonText(1), "[\n\t\t\t\t1.0,\n\t\t\t\t2.5,\n\t\t\t\tnull\n\t\t\t]");
    EXPECT_EQ(values.toJsonText(0), "[\n\t\t\t1.0,\n\t\t\t2.5,\n\t\t\tnull\n\t\t]");

    // Integers in the decimal digits std::to_string gives, the ends of each range included.
    LumarekArray<std::int64_t> wide;
    wide.values = {0, -7, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
    EXPECT_EQ(wide.toJsonText(0), "[\n\t\t\t0,\n\t\t\t-7,\n\t\t\t-9223372036854775808,\n\t\t\t9223372036854775807\n\t\t]");
    LumarekArray<int> narrow;
    narrow.values = {std::numeric_limits<int>::min(), 42};
    EXPECT_EQ(narrow.toJsonText(1), "[\n\t\t\t\t-2147483648,\n\t\t\t\t42\n\t\t\t]");
}
