// The text conversions: ids, versions, dates, numbers, enumeration names and JSON quoting.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <json/reader.h>

#include "datamodel/core/LumarekDateTime.h"
#include "datamodel/core/LumarekVersion.h"
#include "datamodel/core/ValueConversions.h"
#include "datamodel/enums/LumarekEnums.h"
#include "tests/fuzz/FuzzWorkspace.h"

using namespace LumarekDataModel;

namespace {

// Uses JsonCpp's default settings, under which a bare number or string is accepted as a whole
// document; the checks below rely on that. Exceptions are not caught here.
bool parses(const std::string& text, Json::Value& value)
{
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Only accepted ids are judged: a text of 37 characters, or one such as "a/b" or "..", must
    // have been refused.
    if (isValidId(text, false, true) && (text.size() > 36 || text.find_first_of("./\\") != std::string::npos)) {
        FuzzSupport::fail("an id that is not a plain file name passed the strict test");
    }

    // The outcome is ignored; the call only has to return for any text.
    LumarekVersion version;
    parseVersion(version, text);

    LumarekDateTime date;
    if (parseDateTime(date, text)) {
        const std::string formatted = formatDateTime(date);
        LumarekDateTime again;
        // A date that was read may still format to an empty text, which is passed over. Any other
        // text must be readable again.
        if (!formatted.empty() && (!parseDateTime(again, formatted) || again.year != date.year
                                   || again.month != date.month || again.second != date.second)) {
            FuzzSupport::fail("a formatted date does not read back");
        }
    }
    // Six fields of four bytes make 24. They are filled straight from the input, so formatDateTime
    // also meets values such as a negative month that no parsed date need hold. memcpy is used
    // because the input has no promised alignment.
    if (size >= 24) {
        LumarekDateTime raw;
        std::memcpy(&raw.second, data, 4);
        std::memcpy(&raw.minute, data + 4, 4);
        std::memcpy(&raw.hour, data + 8, 4);
        std::memcpy(&raw.day, data + 12, 4);
        std::memcpy(&raw.month, data + 16, 4);
        std::memcpy(&raw.year, data + 20, 4);
        formatDateTime(raw);
    }

    // These two exceptions are the expected answers to a text that is no number or is too large;
    // any other one escapes and ends the run.
    try {
        const double number = stringToDouble(text);
        const std::string formatted = formatJsonDouble(number);
        Json::Value value;
        // NaN need not come back as a number, but its text must still parse as JSON.
        if (!parses(formatted, value) || (!std::isnan(number) && !value.isNumeric())) {
            FuzzSupport::fail("a formatted double is not a JSON number");
        }
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    }
    try {
        stringToInt64(text);
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    }
    // Any bit pattern is taken here, infinities and NaNs included, which the way through text may
    // not reach. The float reuses the first four of the same bytes.
    if (size >= 8) {
        double raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        Json::Value value;
        if (!parses(formatJsonDouble(raw), value)) {
            FuzzSupport::fail("a formatted double does not parse");
        }
        float small = 0;
        std::memcpy(&small, data, sizeof small);
        if (!parses(formatJsonFloat(small), value)) {
            FuzzSupport::fail("a formatted float does not parse");
        }
    }

    // Cut at the first NUL, as fromString takes a C string. Without a NUL, find gives npos and
    // substr keeps the whole text.
    const std::string terminated = text.substr(0, text.find('\0'));
    BinaryVariableType kind;
    if (kind.fromString(terminated.c_str(), true)) {
        const std::string written = kind.toString(true);
        // A kept text that holds a scope of its own loses it again when read back: fromString
        // drops a leading scope from every text, a kept one too.
        if (written.find("::") != std::string::npos) {
            return 0;
        }
        BinaryVariableType again;
        // The value is compared and not the text, so a name may be written in another form than it
        // was read.
        if (!again.fromString(written.c_str(), true) || again.value != kind.value) {
            FuzzSupport::fail("an enumeration name does not read back");
        }
    }

    Json::Value quoted;
    if (parses(quoteJsonString(text), quoted)) {
        // Control characters, NUL included, are written as \u escapes: the whole text comes back.
        if (!quoted.isString() || quoted.asString() != text) {
            FuzzSupport::fail("a quoted text reads back as another text");
        }
    }
    return 0;
}
