/*
 * Saves objects to a temporary folder, loads them back and gives tests the stored JSON and the log
 * as text. save and load must be given the same folder and a matching mode to make a round trip.
 * Text that cannot be parsed is reported as a failure without stopping the test.
 */
#include "ProjectFiles.h"

#include <sstream>

#include <gtest/gtest.h>
#include <json/reader.h>

#include "datamodel/core/LoadContext.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"

using namespace LumarekDataModel;

namespace ProjectFiles {

Json::Value parse(const std::string& text)
{
    Json::CharReaderBuilder builder;
    Json::Value value;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors;
    return value;
}

Json::Value storedObject(const TempFolder& folder, const LumarekUniqueObject& object)
{
    // The file is named after the object's id, and the entry is copied out before the parsed
    // document goes away.
    return parse(folder.read(object.getId().toString() + ".json"))["data"][0];
}

Json::Value storedAttributes(const TempFolder& folder, const LumarekUniqueObject& object)
{
    return storedObject(folder, object)["attributes"];
}

LumarekUniqueId idOf(const std::string& text)
{
    LumarekUniqueId value;
    EXPECT_TRUE(value.assign(text)) << text;
    return value;
}

std::string allMessages(const MessageLog& log)
{
    std::string text;
    // Messages are grouped by severity, so their order is not the order in which they were logged.
    for (const auto* list : {&log.errors, &log.warnings, &log.infos}) {
        for (const LumarekMessage& message : *list) {
            text += std::to_string(message.code) + " " + message.typeName + " " + message.objectId + ": " +
                    message.text + "\n";
        }
    }
    return text;
}

int save(LumarekObject& root, const TempFolder& folder, EStorageMode mode, MessageLog& log, std::uint32_t flags)
{
    Ka::Ldm::JsonProjectWriter writer(folder.path(), mode, flags);
    return writer.save(root, &log);
}

int load(LumarekObject& object, const LumarekUniqueId& id, const TempFolder& folder, EStorageMode mode, MessageLog& log)
{
    LoadContext context;
    const int prepared = Ka::Ldm::createLoadContext(folder.path(), mode, context);
    // A folder that cannot be prepared returns its code here, and the object is left unread.
    if (prepared != 0) {
        return prepared;
    }
    return Ka::Ldm::readObject(context, object, id, &log, LoadOptions());
}

PropertyDescriptor property(const char* name, EPropertyKind kind)
{
    // The offset of 0 is a filler, so this entry must not be used to read a member.
    return PropertyDescriptor{name, name, name, 0, kind, false, nullptr};
}

LoadOptions cleanUp()
{
    LoadOptions options;
    options.removeFiles = true;
    return options;
}

} // namespace ProjectFiles
