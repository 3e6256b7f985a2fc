/*
 * Checks the routines that turn numbers, texts, ids, versions, dates and JSON values into each
 * other, along with a few text and file helpers. Most tests run a table of inputs and expected
 * results through one function, with the limits and malformed inputs next to the ordinary ones.
 * Two ways of reporting failure run side by side: some functions return a code or false and still
 * set a defined value, others throw. Several tests also close the circle by reading written text
 * back, with the JSON parser or with the matching parse function.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>

#include <json/json.h>

#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/ValueConversions.h"
#include "platform/os/Uuid.h"
#include "tests/core/TempFolder.h"

namespace {

using namespace LumarekDataModel;

constexpr double kInf = std::numeric_limits<double>::infinity();
// Not equal even to itself, so results that should be not-a-number are tested with std::isnan or
// through their text.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(FormatJsonNumber, DoublesWithSeventeenDigits)
{
    struct Case { double value; const char* text; };
    // Seventeen significant digits are enough to restore a double exactly, which is why 0.1 shows
    // its rounding tail. The exponent form begins where the digits run out: 123456789012345678 has
    // 18 digits and becomes 1.2345678901234568e+17. JSON has no infinity or not-a-number, so these
    // are written as the largest double and as null.
    const Case cases[] = {
        {2.5, "2.5"},
        {3.0, "3.0"},
        {1.0, "1.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-7.0, "-7.0"},
        {0.1, "0.10000000000000001"},
        {1e20, "1e+20"},
        {1e300, "1.0000000000000001e+300"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {kNaN, "null"},
        {kInf, "1.7976931348623157e+308"},
        {-kInf, "-1.7976931348623157e+308"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatJsonDouble(c.value), c.text) << c.text;
    }
}

TEST(FormatJsonNumber, FloatsWithNineDigits)
{
    struct Case { float value; const char* text; };
    // With nine digits, 16777216 still fits and gets ".0", while 1e10 needs eleven and takes the
    // exponent form. Infinity gives the largest double cut to nine digits, a number far beyond the
    // range of float.
    const Case cases[] = {
        {0.1f, "0.100000001"},
        {100.0f, "100.0"},
        {1.5f, "1.5"},
        {16777216.0f, "16777216.0"},
        {1e10f, "1e+10"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
        {std::numeric_limits<float>::infinity(), "1.79769313e+308"},
        {-std::numeric_limits<float>::infinity(), "-1.79769313e+308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatJsonFloat(c.value), c.text) << c.text;
    }
}

// The texts are printf's %.17g and %.9g in the C locale, with ".0" after integral texts: checked on
// values of every magnitude, subnormals included.
TEST(FormatJsonNumber, MatchesPrintfOnValuesOfEveryMagnitude)
{
    // The fixed seed makes each run test the same values, so a failure can be repeated.
    std::mt19937_64 random(20261229);
    const auto printed = [](double value, int digits) {
        // Seventeen digits with sign, point and a three-digit exponent take 24 characters, so the
        // text is never cut.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        std::string text = buffer;
        // A text without point or exponent is a whole number such as "3". The writer adds ".0" so
        // that it still reads as a real number, and the reference text has to do the same.
        if (text.find_first_of(".eE") == std::string::npos) {
            text += ".0";
        }
        return text;
    };
    for (int i = 0; i < 20000; ++i) {
        // Random bits taken as a double spread the exponents evenly, which reaches tiny and huge
        // values alike; random numbers from a plain range would nearly all have similar
        // magnitudes.
        const std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        // Patterns for infinity and not-a-number are skipped because the writer deliberately
        // departs from printf there.
        if (!std::isfinite(value)) {
            continue;
        }
        // Short decimals too, where rounding to 17 digits shows.
        const double shortValue = static_cast<double>(static_cast<std::int64_t>(bits % 2000001) - 1000000) / 1000.0;
        // shortValue runs from -1000 to 1000 in steps of one thousandth; a remainder of 1002500,
        // for example, gives 2.5.
        ASSERT_EQ(formatJsonDouble(value), printed(value, 17));
        ASSERT_EQ(formatJsonDouble(shortValue), printed(shortValue, 17));
        const float single = static_cast<float>(value);
        // An infinite single is left out, since the writer gives 1.79769313e+308 where printf
        // gives "inf".
        if (std::isfinite(single)) {
            ASSERT_EQ(formatJsonFloat(single), printed(static_cast<double>(single), 9));
        }
        ASSERT_EQ(formatJsonFloat(static_cast<float>(shortValue)), printed(static_cast<float>(shortValue), 9));
    }
    // The starting "x" shows that both functions add to the text and do not replace it.
    std::string out = "x";
    appendJsonDouble(out, 2.0);
    appendJsonFloat(out, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(out, "x2.0null");
}

// The call raises an E whose text is exactly what.
template <class E, class Call>
void expectThrown(Call call, const char* what)
{
    try {
        call();
        // Reached only when the call returned normally. An exception of a type other than E is not
        // caught here and fails the test by itself.
        ADD_FAILURE() << "no exception; expected \"" << what << "\"";
    } catch (const E& e) {
        EXPECT_STREQ(e.what(), what);
    }
}

TEST(StringToNumber, DoublesFromTheLeadingNumber)
{
    // An empty text is not an error but means "no number", unlike "abc", which throws.
    EXPECT_TRUE(std::isnan(stringToDouble("")));
    EXPECT_EQ(stringToDouble("2.5"), 2.5);
    EXPECT_EQ(stringToDouble("  -3e2xyz"), -300.0);
    EXPECT_EQ(stringToDouble("0"), 0.0);
    // The message is compared as well as the type. An exception passed on unchanged from std::stod
    // would carry a text that depends on the standard library in use.
    expectThrown<std::invalid_argument>([] { stringToDouble("abc"); }, "invalid stod argument");
    expectThrown<std::out_of_range>([] { stringToDouble("1e999"); }, "stod argument out of range");
}

TEST(StringToNumber, Int64FromTheLeadingInteger)
{
    struct Case { const char* text; std::int64_t value; };
    // An empty text gives 0 here, where stringToDouble gives not-a-number. Both ends of the 64-bit
    // range are accepted, and the first value above it throws below.
    const Case cases[] = {
        {"", 0},
        {"42", 42},
        {" -7abc", -7},
        {"+5", 5},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stringToInt64(c.text), c.value) << c.text;
    }
    expectThrown<std::invalid_argument>([] { stringToInt64("x1"); }, "invalid stoll argument");
    expectThrown<std::out_of_range>([] { stringToInt64("9223372036854775808"); }, "stoll argument out of range");
}

TEST(JsonString, EscapesNamedCharactersAndEveryOtherControlByte)
{
    struct Case { std::string text; std::string escaped; };
    // Only bytes below 0x20, the quote and the backslash are escaped, so 0x7F and the slash pass
    // through. When adding cases, mind that a \x escape swallows any hex digits that follow;
    // "a\x01z" works because z is not one.
    const Case cases[] = {
        {"plain", "plain"},
        {"say \"hi\"\\ \t", "say \\\"hi\\\"\\\\ \\t"},
        {"\b\f\n\r", "\\b\\f\\n\\r"},
        {"a\x01z", "a\\u0001z"},
        {"\x1f", "\\u001f"},
        {std::string("a\0b", 3), "a\\u0000b"}, // an embedded zero no longer cuts the text
        {"\x7f", "\x7f"},
        {"caf\xC3\xA9", "caf\xC3\xA9"}, // UTF-8 bytes are copied unchanged
        {"/", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapeJsonString(c.text), c.escaped) << c.escaped;
    }
    EXPECT_EQ(quoteJsonString("a\"b"), "\"a\\\"b\"");
    EXPECT_EQ(quoteJsonString(""), "\"\"");
}

TEST(JsonString, QuotedTextParsesBackToTheSameBytes)
{
    // The length 9 is needed because the text holds a zero at its second position; without it the
    // string would end after "x".
    const std::string text = std::string("x\0y\x02\t\"\\\xC3\xA9", 9);
    Json::CharReaderBuilder builder;
    Json::Value parsed;
    std::string errors;
    std::istringstream in(quoteJsonString(text));
    ASSERT_TRUE(Json::parseFromStream(builder, in, &parsed, &errors)) << errors;
    EXPECT_EQ(parsed.asString(), text);
}

TEST(LowerCase, OnlyAsciiCapitalsChange)
{
    EXPECT_EQ(toLowerCase("LoadType::SteadyState"), "loadtype::steadystate");
    // The cast selects the overload for C strings, which turns a null pointer into an empty text.
    EXPECT_EQ(toLowerCase(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(toLowerCase(std::string("\xC3\x84X")), "\xC3\x84x"); // bytes above 127 stay
    EXPECT_EQ(toLowerCase(std::string("@[`{")), "@[`{");            // neighbours of the letter ranges
}

TEST(TextRoutines, SplitString)
{
    struct Case { std::string text; std::vector<std::string> pieces; };
    // An empty piece is kept at the start and in the middle but dropped at the end: ".a" gives two
    // pieces, "a.b." also two, and "." just one empty piece.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a.b", {"a", "b"}},
        {"a.b.", {"a", "b"}},
        {"a..b", {"a", "", "b"}},
        {".", {""}},
        {".a", {"", "a"}},
        {"14.160.5", {"14", "160", "5"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitString(c.text, '.'), c.pieces) << c.text;
    }
}

TEST(TextRoutines, EndsWith)
{
    struct Case { const char* text; const char* suffix; bool expected; };
    // An empty suffix never matches, not even an empty text, which differs from the usual
    // convention. A suffix longer than the text is simply false.
    const Case cases[] = {
        {"abc", "bc", true},  {"abc", "abc", true}, {"abc", "", false},
        {"bc", "abc", false}, {"abc", "ab", false}, {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(endsWith(c.text, c.suffix), c.expected) << c.text << " / " << c.suffix;
    }
}

TEST(TextRoutines, EnsureTrailingSeparator)
{
    struct Case { const char* path; int style; const char* expected; };
    // Styles 0 and 1 add a backslash and style 2 a slash. A path that already ends in either one
    // is left as it is whatever the style, and an empty path stays empty, so it does not turn into
    // the root folder.
    const Case cases[] = {
        {"", 0, ""},
        {"C:\\project\\", 0, "C:\\project\\"},
        {"/tmp/project/", 0, "/tmp/project/"},
        {"C:\\project", 0, "C:\\project\\"},
        {"C:\\project", 1, "C:\\project\\"},
        {"/tmp/project", 2, "/tmp/project/"},
    };
    for (const auto& c : cases) {
        // The function changes its argument in place, so it works on a copy and the table entry
        // remains available as the failure label.
        std::string path = c.path;
        ensureTrailingSeparator(path, c.style);
        EXPECT_EQ(path, c.expected) << c.path;
    }
}

TEST(TextRoutines, MakeIndent)
{
    EXPECT_EQ(makeIndent(0), "");
    EXPECT_EQ(makeIndent(3), "\t\t\t");
    // A negative depth counts as zero; used directly as a string length it would turn into a huge
    // unsigned number.
    EXPECT_EQ(makeIndent(-2), "");
}

TEST(TextRoutines, WideConversionEndsAtTheFirstZero)
{
    // The explicit length puts the zero inside the string, so the result shows that the conversion
    // stops there even though more bytes follow.
    EXPECT_EQ(utf8ToWide(std::string("ab\0cd", 5)), L"ab");
    EXPECT_EQ(utf8ToWide(""), L"");
    EXPECT_EQ(utf8ToWide("\xC3\xA9t\xC3\xA9"), L"\u00e9t\u00e9");
    // A byte that cannot occur in UTF-8 becomes the replacement character U+FFFD and does not make
    // the conversion fail.
    EXPECT_EQ(utf8ToWide("a\xFF"), L"a\uFFFD");
    EXPECT_EQ(wideToUtf8(std::wstring(L"x\0y", 3)), "x");
    EXPECT_EQ(wideToUtf8(L"\u20ac"), "\xE2\x82\xAC");
}

TEST(JsonValues, Doubles)
{
    struct Case { Json::Value value; std::int32_t code; double number; };
    // Numbers and booleans convert. Texts are refused even when they look like a number, with the
    // value left at 0 beside the code, so a caller has to look at the code to tell "1.5" from a
    // real zero.
    const Case cases[] = {
        {Json::Value(2.5), 0, 2.5},
        {Json::Value(3), 0, 3.0},
        {Json::Value(true), 0, 1.0},
        {Json::Value(false), 0, 0.0},
        {Json::Value("1.5"), -9974, 0.0},
        {Json::Value(Json::arrayValue), -9974, 0.0},
        {Json::Value(Json::objectValue), -9974, 0.0},
    };
    for (const auto& c : cases) {
        const auto result = readJsonValue<double>(c.value);
        EXPECT_EQ(result.code, c.code) << c.value.toStyledString();
        EXPECT_EQ(result.value, c.number) << c.value.toStyledString();
    }
    // Null is accepted and means not-a-number. It stands apart from the table because EXPECT_EQ
    // can never succeed on such a value.
    const auto null = readJsonValue<double>(Json::Value());
    EXPECT_EQ(null.code, 0);
    EXPECT_TRUE(std::isnan(null.value));
}

TEST(JsonValues, Floats)
{
    Json::Value oneElement(Json::arrayValue);
    oneElement.append(1);
    struct Case { Json::Value value; std::int32_t code; bool nan; float number; };
    // Floats differ from doubles on empty containers: an empty array or object reads as
    // not-a-number with code 0, where the double version reports -9974. An array with one element
    // is refused in both cases. The number column is not read when nan is set.
    const Case cases[] = {
        {Json::Value(), 0, true, 0.0f},
        {Json::Value(Json::arrayValue), 0, true, 0.0f},
        {Json::Value(Json::objectValue), 0, true, 0.0f},
        {Json::Value(0.5), 0, false, 0.5f},
        {Json::Value(true), 0, false, 1.0f},
        {oneElement, -9974, false, 0.0f},
        {Json::Value("x"), -9974, false, 0.0f},
    };
    for (const auto& c : cases) {
        const auto result = readJsonValue<float>(c.value);
        EXPECT_EQ(result.code, c.code) << c.value.toStyledString();
        if (c.nan) {
            EXPECT_TRUE(std::isnan(result.value)) << c.value.toStyledString();
        } else {
            EXPECT_EQ(result.value, c.number) << c.value.toStyledString();
        }
    }
}

TEST(JsonValues, IntegersBooleansAndTextsUseTheLibraryConversion)
{
    // For these types null becomes the type's zero value, and a real number without a fraction is
    // accepted as an integer.
    EXPECT_EQ(readJsonValue<int>(Json::Value(7)).value, 7);
    EXPECT_EQ(readJsonValue<int>(Json::Value()).value, 0);
    EXPECT_EQ(readJsonValue<int>(Json::Value(3.0)).value, 3);
    EXPECT_EQ(readJsonValue<std::int64_t>(Json::Value(Json::Int64(1) << 40)).value, std::int64_t(1) << 40);
    EXPECT_TRUE(readJsonValue<bool>(Json::Value(true)).value);
    EXPECT_FALSE(readJsonValue<bool>(Json::Value()).value);
    EXPECT_EQ(readJsonValue<std::string>(Json::Value("abc")).value, "abc");
    EXPECT_EQ(readJsonValue<std::string>(Json::Value()).value, "");
    EXPECT_EQ(readJsonValue<std::string>(Json::Value(12)).value, "12");
    EXPECT_EQ(readJsonValue<int>(Json::Value(7)).code, 0);
    // A value that does not fit is reported by an exception from the JSON library and not through
    // the result code, so callers of these versions need to handle both.
    EXPECT_THROW(readJsonValue<int>(Json::Value("abc")), Json::LogicError);
    // The number is whole but above 2147483647, the largest 32-bit integer.
    EXPECT_THROW(readJsonValue<int>(Json::Value(3000000000.0)), Json::LogicError);
    EXPECT_THROW(readJsonValue<bool>(Json::Value(Json::arrayValue)), Json::LogicError);
}

TEST(JsonValues, IdsKeepValidTextsAndReplaceInvalidOnes)
{
    const auto kept = readJsonValue<LumarekUniqueId>(Json::Value("ABC-def-123"));
    EXPECT_EQ(kept.code, 0);
    EXPECT_EQ(kept.value.toString(), "ABC-def-123");

    const auto empty = readJsonValue<LumarekUniqueId>(Json::Value(""));
    EXPECT_EQ(empty.code, 0);
    EXPECT_EQ(empty.value, LumarekUniqueId::Undefined());

    // One has a forbidden character, one is a single character longer than the 36 allowed, and one
    // is not a text at all.
    const Json::Value invalid[] = {Json::Value("abc_def"), Json::Value(std::string(37, 'a')), Json::Value(Json::arrayValue)};
    for (const auto& value : invalid) {
        const auto replaced = readJsonValue<LumarekUniqueId>(value);
        // The code stays 0, so a caller cannot tell from it that the id was replaced; the only
        // trace is a new id of 36 characters.
        EXPECT_EQ(replaced.code, 0);
        EXPECT_EQ(replaced.value.toString().size(), 36u) << value.toStyledString();
        // asString() is called only for texts because it throws on an array.
        EXPECT_NE(replaced.value.toString(), value.isString() ? value.asString() : std::string());
    }
}

TEST(JsonValues, ParseErrorCodes)
{
    // The code depends on how the message ends: "is not a number." followed by a line break
    // selects eErrorIntegerValue, and the same words in the middle of a message do not.
    EXPECT_EQ(jsonParseErrorCode(""), eErrorSyntax);
    EXPECT_EQ(jsonParseErrorCode("* Line 1, Column 1\n  Syntax error: value, object or array expected.\n"), eErrorSyntax);
    EXPECT_EQ(jsonParseErrorCode("* Line 1, Column 2\n  '1e' is not a number.\n"), eErrorIntegerValue);
    EXPECT_EQ(jsonParseErrorCode("'1e' is not a number. Really"), eErrorSyntax);

    // The parser's own text for a malformed number.
    Json::CharReaderBuilder builder;
    Json::Value ignored;
    std::string errors;
    // Takes a real message from the parser, so a change of wording in the library shows up here
    // and not only as a wrong code in use.
    std::istringstream in("[1e]");
    ASSERT_FALSE(Json::parseFromStream(builder, in, &ignored, &errors));
    EXPECT_EQ(jsonParseErrorCode(errors), eErrorIntegerValue);
}

TEST(Ids, ValidityWithBothFlags)
{
    const std::string uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    struct Case { std::string text; bool allowUndefined; bool strict; bool valid; };
    // allowUndefined matters only for the empty text. strict limits the length to 36, so 37
    // letters pass without it. The accepted characters, ASCII letters, digits and the hyphen, are
    // the same in both modes.
    const Case cases[] = {
        {"", true, true, true},
        {"", true, false, true},
        {"", false, true, false},
        {"", false, false, false},
        {uuid, false, true, true},
        {"00000000-0000-0000-0000-000000000000", false, true, true}, // an ordinary id
        {std::string(36, 'f'), false, true, true},
        {std::string(37, 'f'), false, true, false},
        {std::string(37, 'f'), false, false, true},
        {"ABC-def-123", true, true, true}, // capitals are accepted as they are
        {"-", false, true, true},
        {"abc_def", true, true, false},
        {"abc def", true, false, false},
        {"caf\xC3\xA9", true, false, false},
        {"a.b", true, true, false},
        // The neighbours of the accepted ranges, and bytes above ASCII.
        {"a/", false, true, false},
        {"a:", false, true, false},
        {"a@", false, true, false},
        {"a[", false, true, false},
        {"a`", false, true, false},
        {"a{", false, true, false},
        {"a,", false, true, false},
        {std::string("a\0b", 3), false, false, false},
        {"\x80", false, false, false},
        {"\xFF", false, false, false},
        {"09azAZ-", false, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidId(c.text, c.allowUndefined, c.strict), c.valid)
            << "'" << c.text << "' allowUndefined=" << c.allowUndefined << " strict=" << c.strict;
    }
}

TEST(Versions, ParseVersion)
{
    struct Case { const char* text; bool parsed; int major; int minor; int patch; };
    // Exactly three parts are needed, each starting with an integer; signs, leading blanks and
    // text after the last number are tolerated. One closing dot is harmless, but a fourth part is
    // not.
    const Case cases[] = {
        {"14.160.5", true, 14, 160, 5},
        {" 1.2.3x", true, 1, 2, 3},
        {"1.2.3.", true, 1, 2, 3},
        {"-1.+2.3", true, -1, 2, 3},
        {"1.2", false, -1, -1, -1},
        {"1.2.3.4", false, -1, -1, -1},
        {"a.b.c", false, -1, -1, -1},
        {"1..3", false, -1, -1, -1},
        {"1.2.x", false, -1, -1, -1},
        {"99999999999.0.0", false, -1, -1, -1},
        {"", false, -1, -1, -1},
    };
    for (const auto& c : cases) {
        LumarekVersion version;
        // Set beforehand to show that parsing touches the three numbers only. On failure all three
        // become -1, even for "1.2.x", where the first two could be read.
        version.text = "kept";
        EXPECT_EQ(parseVersion(version, c.text), c.parsed) << c.text;
        EXPECT_EQ(version.major, c.major) << c.text;
        EXPECT_EQ(version.minor, c.minor) << c.text;
        EXPECT_EQ(version.patch, c.patch) << c.text;
        EXPECT_EQ(version.text, "kept") << c.text;
    }
}

// The arguments run from the second up to the year, the reverse of the written form: dateTime(9,
// 8, 7, 6, 5, 2024) is 2024-05-06T07:08:09Z.
LumarekDateTime dateTime(int second, int minute, int hour, int day, int month, int year)
{
    LumarekDateTime value;
    value.second = second;
    value.minute = minute;
    value.hour = hour;
    value.day = day;
    value.month = month;
    value.year = year;
    return value;
}

// Compares field by field so that a failure names the part that differs; the label tells which
// case it came from.
void expectDateTime(const LumarekDateTime& value, const LumarekDateTime& expected, const std::string& label)
{
    EXPECT_EQ(value.second, expected.second) << label;
    EXPECT_EQ(value.minute, expected.minute) << label;
    EXPECT_EQ(value.hour, expected.hour) << label;
    EXPECT_EQ(value.day, expected.day) << label;
    EXPECT_EQ(value.month, expected.month) << label;
    EXPECT_EQ(value.year, expected.year) << label;
}

TEST(DateTimes, WrittenForm)
{
    struct Case { LumarekDateTime value; const char* text; };
    const Case cases[] = {
        {dateTime(9, 8, 7, 6, 5, 2024), "2024-05-06T07:08:09Z"},
        {dateTime(0, 0, 0, 1, 1, 1970), "1970-01-01T00:00:00Z"},
        {dateTime(59, 59, 23, 31, 12, 1999), "1999-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDateTime(c.value), c.text);
        // Reading the text back catches two fields swapped in the same direction as the table
        // would not show by itself, for instance in the parser alone.
        LumarekDateTime back;
        EXPECT_TRUE(parseDateTime(back, c.text));
        expectDateTime(back, c.value, c.text);
    }
}

TEST(DateTimes, ReadFormStoresWhatWasScannedAndLeavesTheRestUnset)
{
    struct Case { const char* text; bool complete; LumarekDateTime value; };
    // Parts without leading zeros are read as well. A date without a time returns false but still
    // stores day, month and year, with -1 in the fields that were not reached.
    const Case cases[] = {
        {"2024-05-06T07:08:09Z", true, dateTime(9, 8, 7, 6, 5, 2024)},
        {"2024-5-6T7:8:9Z", true, dateTime(9, 8, 7, 6, 5, 2024)},
        {"2024-05-06", false, dateTime(-1, -1, -1, 6, 5, 2024)},
        {"yesterday", false, dateTime(-1, -1, -1, -1, -1, -1)},
        {"", false, dateTime(-1, -1, -1, -1, -1, -1)},
    };
    for (const auto& c : cases) {
        // Filled with a complete date first, so a field that the parser failed to reset would show
        // up as 1 or 2000 and not as -1.
        LumarekDateTime value = dateTime(1, 1, 1, 1, 1, 2000);
        EXPECT_EQ(parseDateTime(value, c.text), c.complete) << c.text;
        expectDateTime(value, c.value, c.text);
        EXPECT_EQ(value.isSet(), c.complete) << c.text;
    }
}

TEST(DateTimes, CurrentUtcTimeIsSet)
{
    // The clock is read once and this value is used throughout, so the round trip cannot fail
    // because a second has passed.
    const LumarekDateTime now = currentUtcDateTime();
    EXPECT_TRUE(now.isSet());
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    LumarekDateTime back;
    EXPECT_TRUE(parseDateTime(back, formatDateTime(now)));
    expectDateTime(back, now, "round trip");
}

TEST(Files, CompareFiles)
{
    TempFolder folder;
    // The zero byte in the middle makes sure that the comparison does not treat the content as a C
    // string; "changed.bin" differs only after it, in the last byte.
    const std::string a = folder.write("a.bin", std::string("one\0two", 7));
    const std::string same = folder.write("same.bin", std::string("one\0two", 7));
    const std::string longer = folder.write("longer.bin", std::string("one\0two!", 8));
    const std::string changed = folder.write("changed.bin", std::string("one\0twx", 7));
    const std::string emptyA = folder.write("empty1", "");
    const std::string emptyB = folder.write("empty2", "");
    EXPECT_EQ(compareFiles(a, same), 0);
    EXPECT_EQ(compareFiles(a, a), 0);
    EXPECT_EQ(compareFiles(emptyA, emptyB), 0);
    // A different length and a different byte give the same result, 4, in either order of the
    // arguments.
    EXPECT_EQ(compareFiles(a, longer), 4);
    EXPECT_EQ(compareFiles(longer, a), 4);
    EXPECT_EQ(compareFiles(a, changed), 4);
    // A file that cannot be found gives 2 on either side, so it is kept apart from files that were
    // read and differ.
    EXPECT_EQ(compareFiles(a, folder.file("missing")), 2);
    EXPECT_EQ(compareFiles(folder.file("missing"), a), 2);
}

} // namespace
