// vn::LabelProtocol: what every label kind answers (TTF, atlas, bitmap-font): its text, set
// and read as UTF-8. Also the text alignments labels and text textures share. An interface
// only: the label object owns whatever the text becomes. Main thread only.
#pragma once

#include <string>

namespace vn {

enum class TextHAlignment : int {
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

enum class TextVAlignment : int {
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;
    virtual void setString(const std::string& text) = 0;
    virtual const std::string& string() const = 0;
};

} // namespace vn
