// Feeds arbitrary bytes to the property-list reader, asked for both a dictionary and a list,
// and writes what it built back to text. Any answer is fine; crashes, hangs and leaks are not.
#include <cstddef>
#include <cstdint>

#include "engine/runtime/PropertyListReader.h"
#include "engine/runtime/PropertyListWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vn::VariantMap dict = vn::DictMaker().dictionaryFromData(data, size);
    vn::VariantList list = vn::DictMaker().listFromData(data, size);
    if (!dict.empty())
        (void)vn::propertyListText(dict);
    if (!list.empty())
        (void)vn::propertyListText({{"list", list}});
    return 0;
}
