// vn::gui::UICCLabelAtlas: the atlas label a TextAtlas draws with: a plain LabelAtlas that
// draws nothing until a character map is loaded (a TextAtlas exists before its map is
// set). Owned by its TextAtlas as a renderer node; made by create() (autoreleased); main
// thread only.
#pragma once

#include "engine/scene/LabelAtlas.h"

namespace vn::gui {

class UICCLabelAtlas : public LabelAtlas {
public:
    static UICCLabelAtlas* create();

    void draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated) override;
};

} // namespace vn::gui
