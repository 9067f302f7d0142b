/*
 * Parses a text into a tree of values without recursion of its own. parse() copies the text, lets
 * the RapidJSON reader decode it in place and feeds the events to a ValueBuilder, whose vector
 * holds finished values until the object or array around them closes. Strings stay in the copied
 * text, while member and element storage comes from the document's allocator, so both must outlive
 * the root value. A failed parse leaves the root null.
 */
#include "engine/uifiles/JsonDocument.h"

#include <utility>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace uieditor {

namespace {

// Builds the values in the order the reader reports them: scalars and keys go on a stack, an
// object or array ending takes its members or elements back off it.
class ValueBuilder {
public:
    using Ch = char;

    // The allocator is the document's, not the builder's: the finished tree goes on using its
    // memory after the builder is gone.
    explicit ValueBuilder(rapidjson::MemoryPoolAllocator<>& allocator) : allocator_(allocator) {}

    bool Null() { return push(rapidjson::Value()); }
    bool Bool(bool b) { return push(rapidjson::Value(b)); }
    bool Int(int i) { return push(rapidjson::Value(i)); }
    // The reader reports non-negative integers here, yet a value that fits a signed int still
    // answers true to IsInt().
    bool Uint(unsigned u) { return push(rapidjson::Value(u)); }
    bool Int64(int64_t i) { return push(rapidjson::Value(i)); }
    bool Uint64(uint64_t u) { return push(rapidjson::Value(u)); }
    bool Double(double d) { return push(rapidjson::Value(d)); }
    bool RawNumber(const Ch* str, rapidjson::SizeType length, bool copy) { return String(str, length, copy); }
    bool String(const Ch* str, rapidjson::SizeType length, bool copy)
    {
        // In-place parsing leaves strings in the document's text; a copy is asked for otherwise.
        return push(copy ? rapidjson::Value(str, length, allocator_)
                         : rapidjson::Value(rapidjson::StringRef(str, length)));
    }
    // A key is pushed like any string, so an open object's members lie on the stack as key, value,
    // key, value.
    bool Key(const Ch* str, rapidjson::SizeType length, bool copy) { return String(str, length, copy); }
    bool StartObject() { return enter(); }
    bool StartArray() { return enter(); }
    bool EndObject(rapidjson::SizeType memberCount)
    {
        // Two slots per member: {"a":1,"b":2} has left a, 1, b, 2 on top, so its members start 4
        // below the end. Values under that belong to enclosing objects and arrays.
        const std::size_t first = values_.size() - 2 * std::size_t(memberCount);
        rapidjson::Value object(rapidjson::kObjectType);
        // AddMember() moves both values out and leaves nulls behind, so the resize below drops
        // only empty slots.
        for (std::size_t i = first; i < values_.size(); i += 2)
            object.AddMember(values_[i], values_[i + 1], allocator_);
        values_.resize(first);
        --depth_;
        return push(std::move(object));
    }
    bool EndArray(rapidjson::SizeType elementCount)
    {
        // One slot per element here: [1,2,3] starts 3 below the end.
        const std::size_t first = values_.size() - std::size_t(elementCount);
        rapidjson::Value array(rapidjson::kArrayType);
        array.Reserve(elementCount, allocator_);
        for (std::size_t i = first; i < values_.size(); ++i)
            array.PushBack(values_[i], allocator_);
        values_.resize(first);
        --depth_;
        return push(std::move(array));
    }

    bool tooDeep() const { return tooDeep_; }
    // The one value a complete text leaves.
    rapidjson::Value takeResult()
    {
        // Stays null unless exactly one value is left.
        rapidjson::Value result;
        if (values_.size() == 1)
            result = std::move(values_.back());
        values_.clear();
        return result;
    }

private:
    bool push(rapidjson::Value&& value)
    {
        values_.push_back(std::move(value));
        return true;
    }
    bool enter()
    {
        // Objects and arrays count alike: level 512 is accepted, level 513 stops the parse.
        if (++depth_ > JsonDocument::maxDepth) {
            tooDeep_ = true;
            return false; // ends the parse before the reader recurses further
        }
        return true;
    }

    rapidjson::MemoryPoolAllocator<>& allocator_;
    std::vector<rapidjson::Value> values_;
    std::size_t depth_ = 0;
    bool tooDeep_ = false;
};

} // namespace

JsonDocument::JsonDocument() = default;

JsonDocument::~JsonDocument() = default;

bool JsonDocument::parse(const std::string& text, std::string* error)
{
    // The root goes first, because its members lie in the memory that Clear() gives back.
    root_.SetNull();
    allocator_.Clear();
    // Copies up to the first NUL and adds the terminator, which the in-place stream needs to find
    // its end.
    text_.assign(text.c_str(), text.c_str() + std::char_traits<char>::length(text.c_str()) + 1);

    ValueBuilder builder(allocator_);
    rapidjson::InsituStringStream stream(text_.data());
    rapidjson::Reader reader;
    // Decoding overwrites the copy, and string values then point into it, so text_ must not change
    // while the root is in use.
    const rapidjson::ParseResult result = reader.Parse<rapidjson::kParseInsituFlag>(stream, builder);
    if (result.IsError()) {
        if (error) {
            // When the builder stops the parse, the reader knows only that it was terminated; the
            // real reason is in the builder's flag, so that is asked first.
            if (builder.tooDeep())
                *error = "nested deeper than " + std::to_string(maxDepth) + " levels";
            else
                *error = std::string(rapidjson::GetParseError_En(result.Code())) + " (at byte " +
                         std::to_string(result.Offset()) + ")";
        }
        builder.takeResult();
        return false;
    }
    root_ = builder.takeResult();
    return true;
}

} // namespace uieditor
