#include "ldm/ProjectFileParsing.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include <json/reader.h>

#include "datamodel/core/WorkerThreads.h"

namespace Ka::Ldm {

namespace {

// Deeper than this the text is left to the whole parse, far below the reader's own depth limit, so
// that an element never meets that limit here and not there.
constexpr int kMostDepth = 256;
constexpr std::size_t kMostThreads = 8;

// The reader's white space.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* skipSpaces(const char* p, const char* end)
{
    while (p != end && isSpace(*p)) {
        ++p;
    }
    return p;
}

// Past the string whose opening quote is at p; null when it does not close. A quote ends the string
// unless an odd number of backslashes stands before it, which is how the reader reads it too.
const char* skipString(const char* p, const char* end)
{
    const char* from = p + 1;
    for (;;) {
        const void* found = std::memchr(from, '"', static_cast<std::size_t>(end - from));
        if (found == nullptr) {
            return nullptr;
        }
        const char* quote = static_cast<const char*>(found);
        std::size_t backslashes = 0;
        for (const char* q = quote; q != p + 1 && q[-1] == '\\'; --q) {
            ++backslashes;
        }
        if (backslashes % 2 == 0) {
            return quote + 1;
        }
        from = quote + 1;
    }
}

// Past the object whose opening brace is at p, by its brackets; null for a comment, an unclosed
// string or bracket, or nesting beyond kMostDepth. Whether it is valid is the parse's to say. Adds
// the values it holds, as countJsonValues counts them, to values.
const char* skipObject(const char* p, const char* end, std::size_t& values)
{
    int depth = 0;
    while (p != end) {
        switch (*p) {
        case '"':
            p = skipString(p, end);
            if (p == nullptr) {
                return nullptr;
            }
            continue;
        case ',':
            ++values;
            break;
        case '{':
        case '[':
            ++values;
            if (++depth > kMostDepth) {
                return nullptr;
            }
            break;
        case '}':
        case ']':
            if (--depth == 0) {
                return p + 1;
            }
            break;
        case '/':
            return nullptr;
        default:
            break;
        }
        ++p;
    }
    return nullptr;
}

// The elements of {"data": [ {..}, {..} ]} followed by white space only; false for anything else.
template <class Spans>
bool findElements(const char* p, const char* end, Spans& spans, std::size_t& values)
{
    static const char opening[] = "\"data\"";
    p = skipSpaces(p, end);
    if (p == end || *p != '{') {
        return false;
    }
    p = skipSpaces(p + 1, end);
    if (static_cast<std::size_t>(end - p) < sizeof opening - 1 || std::memcmp(p, opening, sizeof opening - 1) != 0) {
        return false;
    }
    p = skipSpaces(p + sizeof opening - 1, end);
    if (p == end || *p != ':') {
        return false;
    }
    p = skipSpaces(p + 1, end);
    if (p == end || *p != '[') {
        return false;
    }
    p = skipSpaces(p + 1, end);
    if (p != end && *p == ']') {
        return false; // nothing to share out
    }
    for (;;) {
        if (p == end || *p != '{') {
            return false;
        }
        const char* elementEnd = skipObject(p, end, values);
        if (elementEnd == nullptr) {
            return false;
        }
        spans.push_back({p, elementEnd});
        p = skipSpaces(elementEnd, end);
        if (p == end) {
            return false;
        }
        if (*p == ']') {
            break;
        }
        if (*p != ',') {
            return false;
        }
        // A comma before the closing bracket is the whole parse's to judge.
        p = skipSpaces(p + 1, end);
    }
    p = skipSpaces(p + 1, end);
    if (p == end || *p != '}') {
        return false;
    }
    return skipSpaces(p + 1, end) == end;
}

} // namespace

bool DataElementsParse::find(const char* begin, const char* end)
{
    spans_.clear();
    values_ = 0;
    bytes_ = static_cast<std::size_t>(end - begin);
    if (bytes_ < minBytes_) {
        return false;
    }
    // Objects of a project take a few hundred bytes each: room for most without growing.
    spans_.reserve(bytes_ / 128);
    if (!findElements(begin, end, spans_, values_)) {
        spans_.clear();
        return false;
    }
    return true;
}

// Parses spans_[first, last) into elements; false as soon as one does not parse whole into an
// object. Stops early once another share has failed.
bool DataElementsParse::parseShare(std::size_t first, std::size_t last, Elements& elements,
                                   const std::function<void(std::size_t, Json::Value&)>& inspect,
                                   const std::atomic<bool>& failed) const
{
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    std::string errors;
    for (std::size_t i = first; i < last; ++i) {
        if (failed.load(std::memory_order_relaxed)) {
            return false;
        }
        const Span& span = spans_[i];
        Json::Value& element = elements[i];
        try {
            if (!reader->parse(span.begin, span.end, &element, &errors)) {
                return false;
            }
        } catch (const Json::Exception&) {
            return false;
        }
        // Parsed whole: the reader stopped at the element's last byte, not before.
        if (!element.isObject() || element.getOffsetStart() != 0
            || element.getOffsetLimit() != static_cast<std::ptrdiff_t>(span.end - span.begin)) {
            return false;
        }
        if (inspect) {
            inspect(i, element);
        }
    }
    return true;
}

bool DataElementsParse::parse(Elements& elements, std::vector<std::size_t>& shareStarts,
                              const std::function<void(std::size_t, Json::Value&)>& inspect) const
{
    if (spans_.empty()) {
        return false;
    }
    const std::size_t threads = std::min({kMostThreads, LumarekDataModel::WorkerThreads::hardware(), spans_.size(),
                                          std::max<std::size_t>(1, bytes_ / bytesPerThread_)});
    elements.assign(spans_.size(), Json::Value());

    // Shares of about equal bytes, in order: starts[t] is where share t begins.
    std::vector<std::size_t> starts(threads + 1, spans_.size());
    starts[0] = 0;
    const char* const text = spans_.front().begin;
    const std::size_t share = static_cast<std::size_t>(spans_.back().end - text) / threads + 1;
    std::size_t next = 1;
    for (std::size_t i = 0; i < spans_.size() && next < threads; ++i) {
        if (static_cast<std::size_t>(spans_[i].begin - text) >= share * next) {
            starts[next++] = i;
        }
    }

    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> escaped(threads);
    const auto work = [&](std::size_t t) {
        try {
            if (!parseShare(starts[t], starts[t + 1], elements, inspect, failed)) {
                failed = true;
            }
        } catch (...) {
            escaped[t] = std::current_exception();
            failed = true;
        }
    };
    LumarekDataModel::runShares(threads, work);
    for (const std::exception_ptr& error : escaped) {
        if (error) {
            std::rethrow_exception(error);
        }
    }
    if (failed) {
        elements.clear();
        return false;
    }
    starts.pop_back();
    shareStarts = std::move(starts);
    return true;
}

} // namespace Ka::Ldm
