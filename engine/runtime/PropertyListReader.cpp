/*
 * Turns the bytes of an XML property list into a VariantMap or VariantList. A linear scan first
 * refuses crowded elements, then tinyxml2 builds a document, and a visitor replays it as start,
 * text and end calls on DictMaker. DictMaker tracks the open containers on three stacks, one for
 * their kinds and two for pointers to the open maps and lists. Text is gathered while a leaf
 * element is open and becomes a Variant when that element closes. Containers are filled in place
 * inside the root, which is moved out to the caller after the walk.
 */
#include "engine/runtime/PropertyListReader.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/runtime/FileUtils.h"
#include "engine/runtime/Log.h"

namespace vn {

namespace {

// tinyxml2 checks each new attribute against all earlier ones of its element, so one element
// with many attributes costs their square. Property lists use none (the root's version
// aside); a document above this many on one element is refused before it is parsed.
constexpr std::size_t maxAttributesPerElement = 32;

// Where the markup that starts at text[at] ("<!--", "<![CDATA[", "<?", "<!") ends: just past
// its terminator, or the end of the text. These are the forms tinyxml2 recognises before an
// element, in its order.
std::size_t skipSpecialMarkup(const char* text, std::size_t size, std::size_t at, bool* isElement)
{
    struct Form {
        const char* opening;
        const char* closing;
    };
    // The order matters: "<!" is a prefix of the two forms before it. Tried first, it would end
    // "<!-- a > b -->" at the inner '>' and the scan would take the rest for document text.
    static const Form forms[] = {{"<?", "?>"}, {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<!", ">"}};
    for (const Form& form : forms) {
        const std::size_t openLength = std::strlen(form.opening);
        if (size - at < openLength || std::memcmp(text + at, form.opening, openLength) != 0)
            continue;
        *isElement = false;
        const std::size_t closeLength = std::strlen(form.closing);
        // The search starts behind the opening, so the two cannot share characters: in "<!-->" the
        // dashes belong to the opening and the comment is still open.
        for (std::size_t i = at + openLength; i + closeLength <= size; ++i) {
            if (std::memcmp(text + i, form.closing, closeLength) == 0)
                return i + closeLength;
        }
        // Unterminated markup swallows the rest of the text, which also ends the caller's loop.
        return size;
    }
    *isElement = true;
    return at;
}

// True when some element tag holds more than limit attributes. An attribute is counted by
// its '=' outside quoted values, which tinyxml2 needs for every attribute it accepts, so the
// count never falls below what the parser would see. One pass, no allocation.
bool hasCrowdedElement(const char* text, std::size_t size, std::size_t limit)
{
    std::size_t i = 0;
    while (i < size) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        bool isElement = false;
        // For special markup i is now past its end; for an element it still stands on '<', which
        // the loop below steps over.
        i = skipSpecialMarkup(text, size, i, &isElement);
        if (!isElement)
            continue;
        // The count starts afresh for each tag. Closing tags pass through here too and simply
        // count their '=' signs, normally none.
        std::size_t attributes = 0;
        // Holds the quote character that opened the current value, or 0 outside one. In
        // a="x>y='1'" neither the '>' nor the inner '=' counts, because only another double quote
        // ends the value.
        char quote = 0;
        for (++i; i < size; ++i) {
            const char c = text[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                // With a limit of 32, an element with 32 attributes passes and the 33rd '=' ends
                // the scan.
                if (++attributes > limit)
                    return true;
            } else if (c == '>') {
                ++i;
                break;
            }
        }
    }
    return false;
}

} // namespace

// --- XmlSaxHander -------------------------------------------------------------------------

bool XmlSaxHander::VisitEnter(const tinyxml2::XMLElement& element,
                              const tinyxml2::XMLAttribute* firstAttribute)
{
    // The array lives only for this call and the strings belong to the tinyxml2 document, so a
    // delegator must copy what it wants to keep. An element without attributes gives just the
    // closing null.
    std::vector<const char*> attributes;
    for (const tinyxml2::XMLAttribute* a = firstAttribute; a; a = a->Next()) {
        attributes.push_back(a->Name());
        attributes.push_back(a->Value());
    }
    attributes.push_back(nullptr);
    delegator_.startElement(element.Value(), attributes.data());
    return true;
}

// tinyxml2 calls this after the element's children, so nested values are already stored when
// DictMaker sees the close. Returning true from the visitor methods keeps the walk going.
bool XmlSaxHander::VisitExit(const tinyxml2::XMLElement& element)
{
    delegator_.endElement(element.Value());
    return true;
}

bool XmlSaxHander::Visit(const tinyxml2::XMLText& text)
{
    const char* value = text.Value();
    delegator_.textHandler(value, static_cast<int>(std::char_traits<char>::length(value)));
    return true;
}

// --- DictMaker ----------------------------------------------------------------------------

VariantMap DictMaker::dictionaryFromData(const uint8_t* data, std::size_t size)
{
    parse(data, size, ResultKind::dictionary);
    // The maker gives its result away here; parse resets all members first, so the same maker can
    // be used again.
    return std::move(rootDict_);
}

VariantList DictMaker::listFromData(const uint8_t* data, std::size_t size)
{
    parse(data, size, ResultKind::list);
    return std::move(rootArray_);
}

VariantMap DictMaker::dictionaryWithContentsOfFile(const std::string& fullPath)
{
    FileUtils* files = FileUtils::instance();
    if (!files)
        return {};
    ByteBuffer bytes = files->readData(fullPath);
    return dictionaryFromData(bytes.bytes(), bytes.size());
}

VariantList DictMaker::listWithContentsOfFile(const std::string& fullPath)
{
    FileUtils* files = FileUtils::instance();
    if (!files)
        return {};
    ByteBuffer bytes = files->readData(fullPath);
    return listFromData(bytes.bytes(), bytes.size());
}

void DictMaker::parse(const uint8_t* data, std::size_t size, ResultKind kind)
{
    *this = DictMaker();
    // Set after the reset above, which would otherwise put it back to dictionary.
    resultKind_ = kind;
    if (!data || size == 0)
        return;
    if (hasCrowdedElement(reinterpret_cast<const char*>(data), size, maxAttributesPerElement)) {
        engineLog("DictMaker: refused a property list with more than %zu attributes on one element",
                  maxAttributesPerElement);
        return;
    }
    // Entities are decoded and blanks around text are kept, so "<string> a  b </string>" keeps its
    // outer and its double spaces.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // A failed parse leaves no nodes, so the walk below then produces nothing.
    document.Parse(reinterpret_cast<const char*>(data), size);
    XmlSaxHander handler(*this);
    document.Accept(&handler);
    // Each container opened in the walk has been closed by now, so no stack still points into an
    // orphan.
    orphans_.clear();
}

Variant* DictMaker::orphan(Variant value)
{
    // Each orphan has its own allocation, because the stacks keep raw pointers into it and
    // orphans_ may move its elements as it grows.
    orphans_.push_back(std::make_unique<Variant>(std::move(value)));
    return orphans_.back().get();
}

void DictMaker::startElement(const char* name, const char** attributes)
{
    (void)attributes;
    const std::string element(name ? name : "");
    if (element == "dict") {
        // This choice lasts only for a top-level dict; with a container open, the branches below
        // replace it even while the root is still empty. If a list was asked for, a top-level dict
        // leaves currentDict_ null: its plain values are dropped and its nested containers become
        // orphans.
        if (resultKind_ == ResultKind::dictionary && rootDict_.empty())
            currentDict_ = &rootDict_;
        if (!stateStack_.empty()) {
            if (stateStack_.back() == State::array) {
                VariantList* parent = arrayStack_.empty() ? nullptr : arrayStack_.back();
                if (parent) {
                    // Append first and take the address afterwards, since growing the list may
                    // move its elements. Dicts and arrays opened earlier in this list are closed
                    // by now, so no stack entry points at them.
                    parent->push_back(Variant(VariantMap{}));
                    currentDict_ = &parent->back().asMap();
                } else {
                    currentDict_ = &orphan(VariantMap{})->asMap();
                }
            } else {
                VariantMap* parent = dictStack_.empty() ? nullptr : dictStack_.back();
                if (parent) {
                    // The slot is taken now because keys inside the new dict overwrite
                    // currentKey_. A repeated key replaces the earlier value.
                    Variant& slot = (*parent)[currentKey_];
                    slot = Variant(VariantMap{});
                    currentDict_ = &slot.asMap();
                } else {
                    currentDict_ = &orphan(VariantMap{})->asMap();
                }
            }
        }
        state_ = State::dict;
        // The kind and the pointer are pushed together, even when the pointer is null, so that
        // each closing tag pops exactly its own level.
        stateStack_.push_back(State::dict);
        dictStack_.push_back(currentDict_);
    } else if (element == "key") {
        state_ = State::key;
    } else if (element == "integer") {
        state_ = State::integer;
    } else if (element == "real") {
        state_ = State::real;
    } else if (element == "string") {
        state_ = State::string;
    } else if (element == "array") {
        state_ = State::array;
        if (resultKind_ == ResultKind::list && rootArray_.empty())
            currentArray_ = &rootArray_;
        // Mirrors the dict case: the innermost open container decides whether the new list goes
        // under a key or at the end of a list.
        if (!stateStack_.empty()) {
            if (stateStack_.back() == State::dict) {
                VariantMap* parent = dictStack_.empty() ? nullptr : dictStack_.back();
                if (parent) {
                    Variant& slot = (*parent)[currentKey_];
                    slot = Variant(VariantList{});
                    currentArray_ = &slot.asList();
                } else {
                    currentArray_ = &orphan(VariantList{})->asList();
                }
            } else {
                // The enclosing list, not the current one: the line above may have just
                // made the (empty) root current while the enclosing list is elsewhere.
                VariantList* parent = arrayStack_.empty() ? nullptr : arrayStack_.back();
                if (parent) {
                    parent->push_back(Variant(VariantList{}));
                    currentArray_ = &parent->back().asList();
                } else {
                    currentArray_ = &orphan(VariantList{})->asList();
                }
            }
        }
        stateStack_.push_back(State::array);
        arrayStack_.push_back(currentArray_);
    } else {
        // An element such as "plist" opens no level, so its children belong to whatever container
        // surrounds it. "true" and "false" come here too and are stored when they close.
        state_ = State::none;
    }
}

void DictMaker::store(Variant value)
{
    // Asks the stack, not state_, which names the leaf being closed. With nothing open this picks
    // dict, but currentDict_ is null at the top level, so the value is dropped.
    const State enclosing = stateStack_.empty() ? State::dict : stateStack_.back();
    if (enclosing == State::array) {
        if (currentArray_)
            currentArray_->push_back(std::move(value));
    } else if (currentDict_) {
        (*currentDict_)[currentKey_] = std::move(value);
    }
}

void DictMaker::endElement(const char* name)
{
    const std::string element(name ? name : "");
    if (element == "dict") {
        if (!stateStack_.empty())
            stateStack_.pop_back();
        if (!dictStack_.empty())
            dictStack_.pop_back();
        // Makes the enclosing dict current again: in {a: {b: 1}, c: 2}, closing the inner dict
        // lets c go to the outer one.
        currentDict_ = dictStack_.empty() ? nullptr : dictStack_.back();
    } else if (element == "array") {
        if (!stateStack_.empty())
            stateStack_.pop_back();
        if (!arrayStack_.empty())
            arrayStack_.pop_back();
        currentArray_ = arrayStack_.empty() ? nullptr : arrayStack_.back();
    } else if (element == "true") {
        store(Variant(true));
    } else if (element == "false") {
        store(Variant(false));
    } else if (element == "string") {
        store(Variant(currentText_));
        // Emptied for the next leaf. An empty string element sends no text, so it stores an empty
        // string and not the previous value.
        currentText_.clear();
    } else if (element == "integer") {
        store(Variant(Variant::intFromText(currentText_.c_str())));
        currentText_.clear();
    } else if (element == "real") {
        // atof reads the longest numeric prefix and gives 0 when there is none: "1.5x" becomes
        // 1.5.
        store(Variant(std::atof(currentText_.c_str())));
        currentText_.clear();
    }
    // Text that follows a closing tag is ignored until the next leaf or key opens.
    state_ = State::none;
}

void DictMaker::textHandler(const char* text, int length)
{
    if (!text || length <= 0)
        return;
    switch (state_) {
    case State::key:
        // A key is replaced, not appended to, so it needs no clearing between entries.
        currentKey_.assign(text, static_cast<std::size_t>(length));
        break;
    case State::integer:
    case State::real:
    case State::string:
        // One leaf can bring several text nodes: "ab" followed by a CDATA section "cd" gives
        // "abcd".
        currentText_.append(text, static_cast<std::size_t>(length));
        break;
    default:
        break;
    }
}

} // namespace vn
