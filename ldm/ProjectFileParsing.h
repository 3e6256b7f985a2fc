#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

#include <json/value.h>

#include "datamodel/core/LargeBlockAllocator.h"

namespace Ka::Ldm {

// Below this size one thread parses faster than several start.
constexpr std::size_t kParallelParseFrom = 1u << 20;
// Each further thread is given at least this much of the text.
constexpr std::size_t kParseBytesPerThread = 256u << 10;

// The objects of a large "project.json" text, parsed on several threads: each element of its "data"
// array, in file order, exactly as a parse of the whole text gives it. Only a text laid out as the
// writer lays it out is taken: an object whose one member is "data", an array of objects, no
// comments, shallow nesting, nothing but white space after it. For any other text, and for an element
// that does not parse whole, the caller parses the whole text, which gives what it holds or the error
// it makes.
class DataElementsParse {
public:
    using Elements = std::vector<Json::Value, LumarekDataModel::LargeBlockAllocator<Json::Value>>;

    explicit DataElementsParse(std::size_t minBytes = kParallelParseFrom,
                               std::size_t bytesPerThread = kParseBytesPerThread)
        : minBytes_(minBytes), bytesPerThread_(bytesPerThread == 0 ? 1 : bytesPerThread)
    {
    }
    // Where the elements stand; false for a text under minBytes or not laid out so.
    bool find(const char* begin, const char* end);
    std::size_t count() const { return spans_.size(); }
    // The JSON values the elements found hold, as countJsonValues counts them.
    std::size_t values() const { return values_; }
    // Parses the elements found. inspect, when given, is called on the parsing thread with each
    // element and its place while the element is still at hand; it is called from several threads at
    // once, each with elements of its own. shareStarts: where each thread's share begins. False when
    // an element does not parse whole; what escapes a parse (out of memory) is thrown again here.
    bool parse(Elements& elements, std::vector<std::size_t>& shareStarts,
               const std::function<void(std::size_t, Json::Value&)>& inspect = {}) const;

private:
    struct Span {
        const char* begin;
        const char* end;
    };
    bool parseShare(std::size_t first, std::size_t last, Elements& elements,
                    const std::function<void(std::size_t, Json::Value&)>& inspect,
                    const std::atomic<bool>& failed) const;

    std::size_t minBytes_;
    std::size_t bytesPerThread_;
    std::vector<Span, LumarekDataModel::LargeBlockAllocator<Span>> spans_;
    std::size_t bytes_ = 0;
    std::size_t values_ = 0;
};

} // namespace Ka::Ldm
