/*
 * Builds a tinyxml2 document from a VariantMap and gives it out as a string or a saved file. Both
 * public functions go through buildDocument, which puts the declaration, the doctype and the root
 * element in place. dictElement and elementFor call each other to descend through nested maps and
 * lists. The nodes are created by, and belong to, the document passed down, so they must not
 * outlive it.
 */
#include "engine/runtime/PropertyListWriter.h"

#include <tinyxml2.h>

#include <cmath>

namespace vn {

namespace {

// tinyxml2 writes the "<?" and "?>" around a declaration and the "<!" and ">" around an unknown
// node itself, so these texts leave them out.
constexpr const char* declarationText = "xml version=\"1.0\" encoding=\"UTF-8\"";
constexpr const char* doctypeText =
    "DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"";

// The element for value, or null for the kinds a property list written here leaves out.
tinyxml2::XMLElement* elementFor(tinyxml2::XMLDocument& document, const Variant& value);

tinyxml2::XMLElement* dictElement(tinyxml2::XMLDocument& document, const VariantMap& map)
{
    tinyxml2::XMLElement* dict = document.NewElement("dict");
    for (const auto& [key, value] : map) {
        // The value comes first, so that a kind that is left out creates no key element. An empty
        // map still yields an empty dict, and its key is kept.
        tinyxml2::XMLElement* valueElement = elementFor(document, value);
        if (!valueElement)
            continue; // a key without a value would not read back as anything
        tinyxml2::XMLElement* keyElement = document.NewElement("key");
        keyElement->SetText(key.c_str());
        dict->InsertEndChild(keyElement);
        dict->InsertEndChild(valueElement);
    }
    return dict;
}

tinyxml2::XMLElement* textElement(tinyxml2::XMLDocument& document, const char* name, const std::string& text)
{
    tinyxml2::XMLElement* element = document.NewElement(name);
    element->SetText(text.c_str());
    return element;
}

tinyxml2::XMLElement* elementFor(tinyxml2::XMLDocument& document, const Variant& value)
{
    switch (value.kind()) {
    case Variant::Kind::map:
        return dictElement(document, value.asMap());
    case Variant::Kind::list: {
        tinyxml2::XMLElement* array = document.NewElement("array");
        // Items that cannot be written are skipped without a placeholder, so later ones move up: a
        // list of 1, a boolean and 3 is written as 1 and 3.
        for (const Variant& item : value.asList())
            if (tinyxml2::XMLElement* child = elementFor(document, item))
                array->InsertEndChild(child);
        return array;
    }
    case Variant::Kind::integer:
        return textElement(document, "integer", value.asString());
    case Variant::Kind::floating:
    case Variant::Kind::doubleFloat:
        // "inf" and "nan" are not property-list reals (other readers refuse the file), so
        // such a value is left out like the kinds that cannot be written.
        if (!std::isfinite(value.asDouble()))
            return nullptr;
        return textElement(document, "real", value.asString());
    case Variant::Kind::string:
        return textElement(document, "string", value.asString());
    default:
        return nullptr;
    }
}

void buildDocument(tinyxml2::XMLDocument& document, const VariantMap& map)
{
    document.InsertEndChild(document.NewDeclaration(declarationText));
    document.InsertEndChild(document.NewUnknown(doctypeText));
    tinyxml2::XMLElement* plist = document.NewElement("plist");
    plist->SetAttribute("version", "1.0");
    plist->InsertEndChild(dictElement(document, map));
    document.InsertEndChild(plist);
}

} // namespace

std::string propertyListText(const VariantMap& map)
{
    tinyxml2::XMLDocument document;
    buildDocument(document, map);
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    // CStrSize counts the terminating zero: for "abc" it is 4, and 3 characters are copied.
    return std::string(printer.CStr(), printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);
}

bool writePropertyListFile(const VariantMap& map, const std::string& path)
{
    if (path.empty())
        return false;
    tinyxml2::XMLDocument document;
    buildDocument(document, map);
    return document.SaveFile(path.c_str()) == tinyxml2::XML_SUCCESS;
}

} // namespace vn
