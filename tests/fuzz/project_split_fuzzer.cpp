// The shared-out parse of a large "project.json" against the whole parse: whatever text the former
// takes, the latter must parse too, into the same objects in the same order.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <json/value.h>

#include "datamodel/core/LoadContext.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/ProjectFileParsing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace LumarekDataModel;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Any size is taken, and every few bytes go to another thread.
    Ka::Ldm::DataElementsParse parse(0, 24);
    std::vector<Json::Value> elements;
    std::vector<std::size_t> shareStarts;
    if (!parse.find(text.data(), text.data() + text.size()) || !parse.parse(elements, shareStarts)) {
        return 0;
    }
    const auto whole = parseJsonText(text.data(), text.data() + text.size());
    if (whole.first != eOk || !whole.second.isObject() || whole.second.size() != 1) {
        std::abort();
    }
    const Json::Value& list = whole.second["data"];
    if (!list.isArray() || list.size() != elements.size() || shareStarts.empty() || shareStarts.front() != 0) {
        std::abort();
    }
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        if (!(list[i] == elements[i])) {
            std::abort();
        }
    }
    for (std::size_t i = 1; i < shareStarts.size(); ++i) {
        if (shareStarts[i] < shareStarts[i - 1] || shareStarts[i] > elements.size()) {
            std::abort();
        }
    }
    return 0;
}
