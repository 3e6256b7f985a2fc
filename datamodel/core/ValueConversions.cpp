/*
 * Turns the data model's values into text and back: JSON strings and numbers, ids, versions, dates
 * and paths. The append functions write JSON into a caller's string, and their string-returning
 * counterparts wrap them. In the other direction readJsonValue pairs a result code with a typed
 * value, stringToDouble and stringToInt64 report bad text by exceptions, and parseVersion and
 * parseDateTime by a bool. Nothing is kept between calls but two constant byte tables, so the
 * functions need no order of calls.
 */
#include "datamodel/core/ValueConversions.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <stdexcept>

#include "datamodel/core/ResultCodes.h"
#include "platform/os/FileSystem.h"
#include "platform/os/TextEncoding.h"

namespace LumarekDataModel {

std::string toLowerCase(const char* text)
{
    // Building a std::string from a null pointer is undefined, so null becomes the empty text
    // here.
    return text == nullptr ? std::string() : toLowerCase(std::string(text));
}

std::string toLowerCase(const std::string& text)
{
    std::string lowered(text);
    for (char& c : lowered) {
        // Bytes from 0x80 up fail this test, so the multi-byte sequences of UTF-8 text stay
        // intact.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

namespace {

// Which bytes need an escape: the control characters, the quote and the backslash.
constexpr std::array<bool, 256> escapedBytes()
{
    std::array<bool, 256> table{};
    for (std::size_t c = 0; c < 0x20; ++c) {
        table[c] = true;
    }
    table[static_cast<unsigned char>('"')] = true;
    table[static_cast<unsigned char>('\\')] = true;
    return table;
}

constexpr std::array<bool, 256> kNeedsEscape = escapedBytes();

} // namespace

// Copies runs of plain bytes and breaks them only at a byte marked in kNeedsEscape. For a"b it
// appends a, then the escaped quote, and the last append adds b.
void appendEscapedJsonString(std::string& out, const char* text, std::size_t size)
{
    // Start of the run not yet copied; everything before it is already in out.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = text[i];
        // The cast matters: where char is signed, a byte from 0x80 up would be a negative index.
        // Such bytes are not marked, so UTF-8 passes through unchanged.
        if (!kNeedsEscape[static_cast<unsigned char>(c)]) {
            continue;
        }
        const char* escaped = nullptr;
        switch (c) {
        case '\b': escaped = "\\b"; break;
        case '\t': escaped = "\\t"; break;
        case '\n': escaped = "\\n"; break;
        case '\f': escaped = "\\f"; break;
        case '\r': escaped = "\\r"; break;
        case '"': escaped = "\\\""; break;
        case '\\': escaped = "\\\\"; break;
        default: break;
        }
        // Runs of plain characters go over in one piece.
        out.append(text + plain, i - plain);
        plain = i + 1;
        if (escaped != nullptr) {
            out += escaped;
        } else {
            // Six characters and the closing zero need 7 bytes.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += buffer;
        }
    }
    out.append(text + plain, size - plain);
}

void appendEscapedJsonString(std::string& out, const std::string& text)
{
    appendEscapedJsonString(out, text.data(), text.size());
}

std::string escapeJsonString(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    appendEscapedJsonString(out, text);
    return out;
}

void appendQuotedJsonString(std::string& out, const char* text, std::size_t size)
{
    out += '"';
    appendEscapedJsonString(out, text, size);
    out += '"';
}

void appendQuotedJsonString(std::string& out, const std::string& text)
{
    appendQuotedJsonString(out, text.data(), text.size());
}

std::string quoteJsonString(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    appendQuotedJsonString(out, text);
    return out;
}

std::vector<std::string> splitString(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    // After a final separator start equals the size and the loop ends, so "a,b," gives a and b,
    // while "a,,b" gives a, an empty piece and b.
    while (start < text.size()) {
        const auto end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    // The size test has to come before compare: with a longer suffix the unsigned subtraction
    // would wrap to a huge position.
    return !suffix.empty() && suffix.size() <= text.size()
        && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void ensureTrailingSeparator(std::string& path, int style)
{
    // Either separator counts whatever the style, so a path never gets a second one of the other
    // kind.
    if (path.empty() || path.back() == '\\' || path.back() == '/') {
        return;
    }
    path += style == 2 ? '/' : '\\';
}

std::wstring utf8ToWide(const std::string& text)
{
    // Rebuilding the string from c_str() is what cuts it at the first zero character.
    return Ks::OS::utf8ToWide(std::string(text.c_str()));
}

std::string wideToUtf8(const std::wstring& text)
{
    return Ks::OS::wideToUtf8(std::wstring(text.c_str()));
}

namespace {

// JSON has no infinity, so the largest finite value stands in. Not-a-number would pass through
// unchanged; the callers write null for it before they get here.
double finiteOrLargest(double value)
{
    if (std::isinf(value)) {
        return value > 0 ? DBL_MAX : -DBL_MAX;
    }
    return value;
}

// Appends the number with this many significant digits as printf's %g gives it in the C locale,
// with ".0" after an integral text.
void appendNumberText(std::string& out, double value, int digits)
{
    char buffer[64];
    // to_chars ignores the process locale, so the decimal point cannot turn into a comma. At 17
    // digits the longest text has 24 characters, well within the buffer.
    const std::to_chars_result printed =
        std::to_chars(buffer, buffer + sizeof buffer, finiteOrLargest(value), std::chars_format::general, digits);
    const std::size_t size = static_cast<std::size_t>(printed.ptr - buffer);
    out.append(buffer, size);
    // Only a text with neither point nor exponent gets the suffix: 5 becomes 5.0, while 0.5 and
    // 1e+20 stay as they are.
    if (std::find_if(buffer, printed.ptr, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == printed.ptr) {
        out += ".0";
    }
}

} // namespace

void appendJsonFloat(std::string& out, float value)
{
    if (std::isnan(value)) {
        out += "null";
    } else {
        // Nine digits are enough to get the same float back; 0.1f is written as 0.100000001.
        appendNumberText(out, static_cast<double>(value), 9);
    }
}

void appendJsonDouble(std::string& out, double value)
{
    if (std::isnan(value)) {
        out += "null";
    } else {
        appendNumberText(out, value, 17);
    }
}

std::string formatJsonFloat(const float& value)
{
    std::string text;
    appendJsonFloat(text, value);
    return text;
}

std::string formatJsonDouble(const double& value)
{
    std::string text;
    appendJsonDouble(text, value);
    return text;
}

std::string makeIndent(int count)
{
    // A negative count cast to size_t would ask for a gigantic string, so zero and below give the
    // empty text.
    return count > 0 ? std::string(static_cast<std::size_t>(count), '\t') : std::string();
}

double stringToDouble(const std::string& text)
{
    if (text.empty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success; a leftover ERANGE would
    // make a good number throw.
    errno = 0;
    const double value = std::strtod(begin, &end);
    // An unmoved end means no digits were found. Text after a number is ignored, so "12abc" gives
    // 12.
    if (end == begin) {
        throw std::invalid_argument("invalid stod argument");
    }
    if (errno == ERANGE) {
        throw std::out_of_range("stod argument out of range");
    }
    return value;
}

std::int64_t stringToInt64(const std::string& text)
{
    if (text.empty()) {
        return 0;
    }
    // The same steps as in stringToDouble. On overflow strtoll returns the nearest limit, which
    // only errno tells from a genuine value.
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin) {
        throw std::invalid_argument("invalid stoll argument");
    }
    if (errno == ERANGE) {
        throw std::out_of_range("stoll argument out of range");
    }
    return static_cast<std::int64_t>(value);
}

template <> JsonValueResult<int> readJsonValue<int>(const Json::Value& value)
{
    return {eOk, value.asInt()};
}

template <> JsonValueResult<std::int64_t> readJsonValue<std::int64_t>(const Json::Value& value)
{
    return {eOk, static_cast<std::int64_t>(value.asInt64())};
}

template <> JsonValueResult<bool> readJsonValue<bool>(const Json::Value& value)
{
    return {eOk, value.asBool()};
}

template <> JsonValueResult<std::string> readJsonValue<std::string>(const Json::Value& value)
{
    return {eOk, value.asString()};
}

template <> JsonValueResult<double> readJsonValue<double>(const Json::Value& value)
{
    // Without this branch null would end as eErrorNotANumber, as it counts as neither numeric nor
    // boolean.
    if (value.isNull()) {
        return {eOk, std::numeric_limits<double>::quiet_NaN()};
    }
    if (value.isNumeric() || value.isBool()) {
        return {eOk, value.asDouble()};
    }
    return {eErrorNotANumber, 0.0};
}

template <> JsonValueResult<float> readJsonValue<float>(const Json::Value& value)
{
    // An empty array or object reads as not set, but [1] falls through to the error.
    if (value.isNull() || ((value.isArray() || value.isObject()) && value.empty())) {
        return {eOk, std::numeric_limits<float>::quiet_NaN()};
    }
    if (value.isNumeric() || value.isBool()) {
        return {eOk, value.asFloat()};
    }
    return {eErrorNotANumber, 0.0f};
}

template <> JsonValueResult<LumarekUniqueId> readJsonValue<LumarekUniqueId>(const Json::Value& value)
{
    LumarekUniqueId id = LumarekUniqueId::Undefined();
    // An array or an object has no text; like any invalid text it is replaced by a new id.
    if (value.isArray() || value.isObject() || !id.assign(value.asString())) {
        id = LumarekUniqueId();
    }
    return {eOk, id};
}

int jsonParseErrorCode(const std::string& parserErrors)
{
    // Taken by value because the loop trims a carriage return, which would otherwise hide the
    // ending looked for.
    for (std::string line : splitString(parserErrors, '\n')) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (endsWith(line, "is not a number.")) {
            return eErrorIntegerValue;
        }
    }
    return eErrorSyntax;
}

namespace {

// Which bytes an id may hold: ASCII letters, digits and '-'.
struct IdCharacters {
    bool allowed[256] = {};
    constexpr IdCharacters()
    {
        for (int c = 'a'; c <= 'z'; ++c) {
            allowed[c] = true;
        }
        for (int c = 'A'; c <= 'Z'; ++c) {
            allowed[c] = true;
        }
        for (int c = '0'; c <= '9'; ++c) {
            allowed[c] = true;
        }
        allowed[static_cast<unsigned char>('-')] = true;
    }
};
constexpr IdCharacters kIdCharacters;

} // namespace

bool isValidId(const char* text, std::size_t size, bool allowUndefined, bool strict)
{
    if (size == 0) {
        return allowUndefined;
    }
    if (strict && size > 36) {
        return false;
    }
    bool valid = true;
    // The loop has no early exit; one byte outside the table clears valid for good.
    for (std::size_t i = 0; i < size; ++i) {
        valid &= kIdCharacters.allowed[static_cast<unsigned char>(text[i])];
    }
    return valid;
}

bool isValidId(const std::string& text, bool allowUndefined, bool strict)
{
    return isValidId(text.data(), text.size(), allowUndefined, strict);
}

bool parseVersion(LumarekVersion& out, const std::string& text)
{
    const std::vector<std::string> pieces = splitString(text, '.');
    // "1.2" gives two pieces and fails here; "1..3" gives three, but stoi throws on the empty one.
    // Both end with -1 in all fields.
    if (pieces.size() == 3) {
        try {
            const int major = std::stoi(pieces[0]);
            const int minor = std::stoi(pieces[1]);
            const int patch = std::stoi(pieces[2]);
            out.major = major;
            out.minor = minor;
            out.patch = patch;
            return true;
        } catch (const std::logic_error&) {
            // invalid_argument and out_of_range: the text does not parse.
        }
    }
    out.major = -1;
    out.minor = -1;
    out.patch = -1;
    return false;
}

bool isFormattableDateTime(const LumarekDateTime& value)
{
    const auto within = [](std::int32_t field, std::int32_t low, std::int32_t high) {
        return field >= low && field <= high;
    };
    // Second 60 is let through for leap seconds.
    return within(value.year, 0, 9999) && within(value.month, 1, 12) && within(value.day, 1, 31)
        && within(value.hour, 0, 23) && within(value.minute, 0, 59) && within(value.second, 0, 60);
}

std::string formatDateTime(const LumarekDateTime& value)
{
    // A year far from ours would overflow the broken-down time's year field.
    if (!isFormattableDateTime(value)) {
        return std::string();
    }
    std::tm broken{};
    // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    broken.tm_year = value.year - 1900;
    broken.tm_mon = value.month - 1;
    broken.tm_mday = value.day;
    broken.tm_hour = value.hour;
    broken.tm_min = value.minute;
    broken.tm_sec = value.second;
    char buffer[255];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%FT%TZ", &broken);
    return std::string(buffer, length);
}

bool parseDateTime(LumarekDateTime& out, const std::string& text)
{
    // sscanf leaves unread fields alone, so "2024-03-05" fills the date, keeps -1 in the time
    // fields and gives false. Ranges are not checked here; isFormattableDateTime does that.
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    const int scanned = std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%dZ", &year, &month, &day, &hour, &minute, &second);
    out.year = year;
    out.month = month;
    out.day = day;
    out.hour = hour;
    out.minute = minute;
    out.second = second;
    return scanned == 6;
}

LumarekDateTime currentUtcDateTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm broken{};
    // gmtime_r fills the caller's struct, where gmtime would share one buffer between threads.
    gmtime_r(&now, &broken);
    LumarekDateTime value;
    value.second = broken.tm_sec;
    value.minute = broken.tm_min;
    value.hour = broken.tm_hour;
    value.day = broken.tm_mday;
    value.month = broken.tm_mon + 1;
    value.year = broken.tm_year + 1900;
    return value;
}

int compareFiles(const std::string& pathA, const std::string& pathB)
{
    // A path that is no UTF-8 would compare the file its U+FFFD form names.
    if (!Ks::OS::isUtf8(pathA) || !Ks::OS::isUtf8(pathB)) {
        return 2;
    }
    switch (Ks::OS::compareFiles(utf8ToWide(pathA), utf8ToWide(pathB))) {
    case Ks::OS::FileComparison::eSame: return 0;
    case Ks::OS::FileComparison::eDifferent: return 4;
    // Leaves the switch for the 2 below, the same answer as for a path that is not UTF-8.
    case Ks::OS::FileComparison::eCannotOpen: break;
    }
    return 2;
}

} // namespace LumarekDataModel
