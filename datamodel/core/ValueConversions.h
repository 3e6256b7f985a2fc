#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <json/value.h>

#include "datamodel/core/LumarekDateTime.h"
#include "datamodel/core/LumarekUniqueId.h"
#include "datamodel/core/LumarekVersion.h"
#include "datamodel/enums/LumarekEnum.h"

namespace LumarekDataModel {

// Text

// ASCII-only case folding: only the capitals A to Z change, whatever the process locale.
std::string toLowerCase(const char* text);
std::string toLowerCase(const std::string& text);

// JSON string escaping: the named escapes, and \u00XX for every other byte below 0x20.
std::string escapeJsonString(const std::string& text);
std::string quoteJsonString(const std::string& text);
// The same texts, appended to out.
void appendEscapedJsonString(std::string& out, const std::string& text);
void appendEscapedJsonString(std::string& out, const char* text, std::size_t size);
void appendQuotedJsonString(std::string& out, const std::string& text);
void appendQuotedJsonString(std::string& out, const char* text, std::size_t size);

// The JSON text of an enumeration element of a value array: its name (or kept text) quoted,
// "" for a value with neither.
template <class E>
std::enable_if_t<std::is_base_of<LumarekEnum, E>::value, std::string> elementToJsonText(const E& element)
{
    return quoteJsonString(element.toString(true));
}

// The pieces between separators, as successive lines of a stream: an empty text gives none, a
// final separator gives no empty last piece, two separators in a row give an empty piece.
std::vector<std::string> splitString(const std::string& text, char separator);

// True when suffix is not empty, not longer than text, and equal to its end.
bool endsWith(const std::string& text, const std::string& suffix);

// Appends a separator to a non-empty path that ends in neither a backslash nor a slash: a slash
// when style is 2, a backslash otherwise.
void ensureTrailingSeparator(std::string& path, int style);

// UTF-8 and wide text. The input ends at its first zero character; invalid sequences become
// U+FFFD. The data model's file operations convert their UTF-8 paths with utf8ToWide.
std::wstring utf8ToWide(const std::string& text);
std::string wideToUtf8(const std::wstring& text);

// Numbers

// JSON number text: "null" for not-a-number, infinities as the largest finite double of their sign,
// 9 significant digits for floats and 17 for doubles, '.' as the decimal point, ".0" appended to
// integral texts.
std::string formatJsonFloat(const float& value);
std::string formatJsonDouble(const double& value);
// The same texts, appended to out.
void appendJsonFloat(std::string& out, float value);
void appendJsonDouble(std::string& out, double value);

// count TAB characters.
std::string makeIndent(int count);

// The leading decimal number of the text; the empty text gives not-a-number. No number raises
// std::invalid_argument ("invalid stod argument"), a result out of range std::out_of_range
// ("stod argument out of range").
double stringToDouble(const std::string& text);
// The leading base-10 integer; the empty text gives 0. Raises std::invalid_argument
// ("invalid stoll argument") or std::out_of_range ("stoll argument out of range").
std::int64_t stringToInt64(const std::string& text);

// JSON values

template <typename T>
struct JsonValueResult {
    std::int32_t code;
    T value;
};

// One JSON value as a typed value. int, int64_t, bool and std::string use the JSON library's own conversion,
// which throws on values it cannot convert. double: null gives not-a-number, numbers and booleans their
// value, anything else eErrorNotANumber and 0. float: as double, and an empty array or object also gives
// not-a-number. LumarekUniqueId: always code 0; the text when it is a valid id or the undefined id, else a
// new id.
template <typename T>
JsonValueResult<T> readJsonValue(const Json::Value& value);

template <> JsonValueResult<int> readJsonValue<int>(const Json::Value& value);
template <> JsonValueResult<std::int64_t> readJsonValue<std::int64_t>(const Json::Value& value);
template <> JsonValueResult<bool> readJsonValue<bool>(const Json::Value& value);
template <> JsonValueResult<std::string> readJsonValue<std::string>(const Json::Value& value);
template <> JsonValueResult<double> readJsonValue<double>(const Json::Value& value);
template <> JsonValueResult<float> readJsonValue<float>(const Json::Value& value);
template <> JsonValueResult<LumarekUniqueId> readJsonValue<LumarekUniqueId>(const Json::Value& value);

// The code for a JSON file that did not parse: eErrorIntegerValue when a line of the parser's error text ends
// with "is not a number.", else eErrorSyntax.
int jsonParseErrorCode(const std::string& parserErrors);

// Identifiers, versions, dates, files

// With allowUndefined the empty text is valid; otherwise a valid id is not empty, at most 36 bytes
// when strict, and only ASCII letters, digits and '-'.
bool isValidId(const std::string& text, bool allowUndefined, bool strict);
bool isValidId(const char* text, std::size_t size, bool allowUndefined, bool strict);

// "major.minor.patch" into the three numbers; true on success. Any other text sets all three to -1
// and gives false. The text member is left alone.
bool parseVersion(LumarekVersion& out, const std::string& text);

// True when every field lies in its calendar range (year 0 to 9999): only such a value is formatted.
bool isFormattableDateTime(const LumarekDateTime& value);
// The "%FT%TZ" text of the value; the empty text when a field is out of its range.
std::string formatDateTime(const LumarekDateTime& value);
// Scans "%d-%d-%dT%d:%d:%dZ" into year, month, day, hour, minute, second and stores them as they
// are; fields the text does not supply become -1 (not set). True when all six were read.
bool parseDateTime(LumarekDateTime& out, const std::string& text);
// The current time in UTC, whole seconds.
LumarekDateTime currentUtcDateTime();

// 0 when both files open and hold the same bytes, 4 when they differ, 2 when either cannot be opened.
int compareFiles(const std::string& pathA, const std::string& pathB);

} // namespace LumarekDataModel
