/*
 * Caches what is derived from a property descriptor: its name, the lower-cased name and the parsed
 * default. descriptorFacts looks up the descriptor's address in a per-thread map, and
 * stillDescribes decides whether the entry found there still fits. If it does not, takeFacts
 * rebuilds the entry in place and has parseDefault fill in the number.
 */
#include "datamodel/core/DescriptorFacts.h"

#include <stdexcept>
#include <unordered_map>

#include "datamodel/core/PropertyKinds.h"
#include "datamodel/core/ValueConversions.h"

namespace LumarekDataModel {

namespace {

// A null text matches an empty kept string because takeFacts stores null as empty.
bool sameText(const std::string& kept, const char* text)
{
    return text == nullptr ? kept.empty() : kept.compare(text) == 0;
}

bool stillDescribes(const DescriptorFacts& facts, const PropertyDescriptor& d)
{
    // The pointers and the kind are compared first, then the characters: a buffer refilled at the
    // same address passes the pointer test and is caught by sameText.
    return facts.sourceName == d.name && facts.sourceDefault == d.defaultText && facts.sourceKind == d.kind &&
           facts.sourceHasDefault == d.hasDefault && sameText(facts.name, d.name) &&
           sameText(facts.defaultText, d.defaultText);
}

// The default parsed as the save compares it; a text that is no number of the kind leaves
// defaultIsNumber false.
void parseDefault(DescriptorFacts& facts, EPropertyKind kind)
{
    // std::stoull throws invalid_argument or out_of_range, both of them logic_error, so one
    // handler covers text that is no number and text that is too large.
    try {
        visitKind(kind, [&facts](auto tag) {
            using T = typename decltype(tag)::type;
            constexpr EJsonFamily family = decltype(tag)::family;
            // Unsigned kinds narrower than 64 bits compare through the signed default as well.
            if constexpr (family == EJsonFamily::eUnsigned) {
                // For a 32-bit unsigned kind "5" goes to signedDefault; a 64-bit one uses
                // unsignedDefault, since its upper half does not fit a signed value.
                if constexpr (sizeof(T) < sizeof(std::uint64_t)) {
                    facts.signedDefault = stringToInt64(facts.defaultText);
                } else {
                    // Empty text counts as 0 here, as std::stoull would throw on it.
                    facts.unsignedDefault = facts.defaultText.empty() ? 0 : std::stoull(facts.defaultText, nullptr, 10);
                }
                facts.defaultIsNumber = true;
            } else if constexpr (family == EJsonFamily::eSigned) {
                facts.signedDefault = stringToInt64(facts.defaultText);
                facts.defaultIsNumber = true;
            } else if constexpr (family == EJsonFamily::eReal) {
                facts.realDefault = stringToDouble(facts.defaultText);
                facts.defaultIsNumber = true;
            }
        });
    } catch (const std::logic_error&) {
        facts.defaultIsNumber = false;
    }
}

void takeFacts(DescriptorFacts& facts, const PropertyDescriptor& d)
{
    // Starting from a blank entry keeps a number parsed for the previous descriptor from
    // surviving.
    facts = DescriptorFacts();
    facts.sourceName = d.name;
    facts.sourceDefault = d.defaultText;
    facts.sourceKind = d.kind;
    facts.sourceHasDefault = d.hasDefault;
    facts.name = d.name == nullptr ? std::string() : std::string(d.name);
    facts.lowerName = toLowerCase(facts.name);
    facts.isId = facts.name == "Id";
    facts.defaultText = d.defaultText == nullptr ? std::string() : std::string(d.defaultText);
    // Comes last because it parses facts.defaultText, not the descriptor's own text.
    parseDefault(facts, d.kind);
}

} // namespace

const DescriptorFacts& descriptorFacts(const PropertyDescriptor& descriptor)
{
    // References into an unordered_map survive later insertions, so a result stays valid while
    // other descriptors are looked up. A later call for the same descriptor may rewrite the entry
    // behind it.
    thread_local std::unordered_map<const PropertyDescriptor*, DescriptorFacts> known;
    auto found = known.find(&descriptor);
    if (found == known.end()) {
        found = known.emplace(&descriptor, DescriptorFacts()).first;
        takeFacts(found->second, descriptor);
    } else if (!stillDescribes(found->second, descriptor)) {
        takeFacts(found->second, descriptor);
    }
    return found->second;
}

} // namespace LumarekDataModel
