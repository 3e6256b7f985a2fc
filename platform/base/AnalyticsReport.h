#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Ks::Analytics {

// One analytics event: a name and named wide-text properties in the order they were added.
class Report
{
public:
    using Property = std::pair<std::wstring, std::wstring>;

    void setName(std::wstring name) { name_ = std::move(name); }
    const std::wstring& name() const { return name_; }

    // The value is written into a wide stream: narrow text widened character by character, numbers in
    // plain decimal. A name held already is not added again.
    template <typename Value>
    void addProperty(const std::wstring& name, const Value& value)
    {
        if (hasProperty(name)) {
            return;
        }
        std::wostringstream text;
        text << value;
        properties_.emplace_back(name, text.str());
    }

    bool hasProperty(const std::wstring& name) const
    {
        for (const Property& property : properties_) {
            if (property.first == name) {
                return true;
            }
        }
        return false;
    }
    const std::vector<Property>& properties() const { return properties_; }

private:
    std::wstring name_;
    std::vector<Property> properties_;
};

template <>
inline void Report::addProperty<std::string>(const std::wstring& name, const std::string& value)
{
    if (hasProperty(name)) {
        return;
    }
    std::wostringstream text;
    for (char c : value) {
        text << text.widen(c);
    }
    properties_.emplace_back(name, text.str());
}

} // namespace Ks::Analytics
