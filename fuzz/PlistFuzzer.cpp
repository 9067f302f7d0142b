// Feeds arbitrary bytes to the property-list reader, asked for both a dictionary and a list,
// asks every value it built for every conversion (readers of sheets and lookup tables take
// any of them from any value), and writes what it built back to text. Any answer is fine;
// crashes, hangs, leaks and undefined behaviour (a number out of a conversion's range) are not.
#include <cstddef>
#include <cstdint>

#include "engine/runtime/PropertyListReader.h"
#include "engine/runtime/PropertyListWriter.h"

namespace {

volatile std::size_t sink; // keeps the conversions from being optimised away

void convertAll(const vn::Variant& value)
{
    std::size_t seen = static_cast<std::size_t>(value.asInt()) + value.asByte() + (value.asBool() ? 1 : 0);
    seen +=
        static_cast<std::size_t>(value.asFloat() != 0.0f) + static_cast<std::size_t>(value.asDouble() != 0.0);
    seen += value.asString().size();
    for (const vn::Variant& item : value.asList())
        convertAll(item);
    for (const auto& entry : value.asMap())
        convertAll(entry.second);
    sink = sink + seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vn::VariantMap dict = vn::DictMaker().dictionaryFromData(data, size);
    vn::VariantList list = vn::DictMaker().listFromData(data, size);
    for (const auto& entry : dict)
        convertAll(entry.second);
    for (const vn::Variant& item : list)
        convertAll(item);
    if (!dict.empty())
        (void)vn::propertyListText(dict);
    if (!list.empty())
        (void)vn::propertyListText({{"list", list}});
    return 0;
}
