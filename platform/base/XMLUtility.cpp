/*
 * Checks an XML file against a schema with libxml2. The schema is parsed first, then the document,
 * and a validator built from the schema runs over the document; a failure at any step answers
 * false. The libxml2 objects sit in unique_ptrs, so an early return releases what was made so far.
 */
#include "platform/base/XMLUtility.h"

#include <memory>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include "platform/os/FileSystem.h"

namespace Ks::XMLUtility {

namespace {

// libxml2 prints its diagnostics to stderr unless given a handler; the answer is all callers need.
void quiet(void*, const char*, ...) {}

// Binds the matching libxml2 free function at compile time, so the unique_ptr needs no stored
// function pointer.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const
    {
        if (p != nullptr) {
            Free(p);
        }
    }
};

using ParserContext = std::unique_ptr<xmlSchemaParserCtxt, Deleter<xmlSchemaParserCtxt, xmlSchemaFreeParserCtxt>>;
using Schema = std::unique_ptr<xmlSchema, Deleter<xmlSchema, xmlSchemaFree>>;
using ValidContext = std::unique_ptr<xmlSchemaValidCtxt, Deleter<xmlSchemaValidCtxt, xmlSchemaFreeValidCtxt>>;
using Document = std::unique_ptr<xmlDoc, Deleter<xmlDoc, xmlFreeDoc>>;

} // namespace

bool schemaValidator(const std::wstring& xmlFile, const std::wstring& schemaFile)
{
    const std::string xmlPath = Ks::OS::toSystemPath(xmlFile);
    const std::string schemaPath = Ks::OS::toSystemPath(schemaFile);
    if (!Ks::OS::isRegularFile(xmlFile) || !Ks::OS::isRegularFile(schemaFile)) {
        return false;
    }
    ParserContext parser(xmlSchemaNewParserCtxt(schemaPath.c_str()));
    if (!parser) {
        return false;
    }
    // Must come before xmlSchemaParse, which reports through the handlers set on this context.
    xmlSchemaSetParserErrors(parser.get(), quiet, quiet, nullptr);
    Schema schema(xmlSchemaParse(parser.get()));
    if (!schema) {
        return false;
    }
    // No network access and no entity expansion while reading the manifest.
    Document document(xmlReadFile(xmlPath.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!document) {
        return false;
    }
    // The validation context refers to the schema without owning it; declared later, it is
    // destroyed first.
    ValidContext validator(xmlSchemaNewValidCtxt(schema.get()));
    if (!validator) {
        return false;
    }
    xmlSchemaSetValidErrors(validator.get(), quiet, quiet, nullptr);
    // Zero means valid; a positive error code and the -1 of an internal error both answer false.
    return xmlSchemaValidateDoc(validator.get(), document.get()) == 0;
}

} // namespace Ks::XMLUtility
