// Property-list reading: XmlSaxHander walks a parsed XML document in document order and
// hands element openings, closings and text to a SAXDelegator; DictMaker is the delegator
// that builds a VariantMap or VariantList from those events with a small state machine.
// A DictMaker is a short-lived value used for one parse; any thread may use its own.
//
//     DictMaker maker;
//     VariantMap frames = maker.dictionaryFromData(bytes.bytes(), bytes.size());
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "engine/runtime/Variant.h"

namespace vn {

// Receives the events of an XML walk. attributes is a null-terminated list of
// name, value, name, value, ...
class SAXDelegator {
public:
    virtual ~SAXDelegator() = default;
    virtual void startElement(const char* name, const char** attributes) = 0;
    virtual void endElement(const char* name) = 0;
    virtual void textHandler(const char* text, int length) = 0;
};

// Turns a tinyxml2 document walk (XMLNode::Accept) into SAXDelegator calls.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXDelegator& delegator) : delegator_(delegator) {}

    bool VisitEnter(const tinyxml2::XMLElement& element,
                    const tinyxml2::XMLAttribute* firstAttribute) override;
    bool VisitExit(const tinyxml2::XMLElement& element) override;
    bool Visit(const tinyxml2::XMLText& text) override;

private:
    SAXDelegator& delegator_;
};

class DictMaker : public SAXDelegator {
public:
    // Parse bytes in memory. Not well-formed XML, or a top-level container of the other
    // kind, gives an empty (or partial) result; never fails. A document with an element of
    // many attributes (which property lists do not use) is refused with a log line and
    // gives an empty result, so that a parse stays linear in the document's length.
    // Integers beyond the 32-bit range are clamped to it.
    VariantMap dictionaryFromData(const uint8_t* data, std::size_t size);
    VariantList listFromData(const uint8_t* data, std::size_t size);
    // Parse the file at a full path, read through FileUtils::readData.
    VariantMap dictionaryWithContentsOfFile(const std::string& fullPath);
    VariantList listWithContentsOfFile(const std::string& fullPath);

    void startElement(const char* name, const char** attributes) override;
    void endElement(const char* name) override;
    void textHandler(const char* text, int length) override;

private:
    enum class ResultKind { dictionary, list };
    enum class State : int { none = 0, key = 1, dict = 2, integer = 3, real = 4, string = 5, array = 6 };

    void parse(const uint8_t* data, std::size_t size, ResultKind kind);
    // Stores value in the enclosing container: appended under an array, set for the current
    // key under a dict. Dropped when there is no such container.
    void store(Variant value);
    // Detached containers for values whose parent is missing (a document whose top level is
    // of the kind not asked for); they keep the walk safe and are thrown away.
    Variant* orphan(Variant value);

    ResultKind resultKind_ = ResultKind::dictionary;
    VariantMap rootDict_;
    VariantList rootArray_;
    std::string currentKey_;
    std::string currentText_;
    State state_ = State::none;
    VariantMap* currentDict_ = nullptr;
    VariantList* currentArray_ = nullptr;
    std::vector<VariantMap*> dictStack_;
    std::vector<VariantList*> arrayStack_;
    std::vector<State> stateStack_;
    std::vector<std::unique_ptr<Variant>> orphans_;
};

} // namespace vn
