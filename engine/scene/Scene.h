// vn::Scene: the root node that the director runs. It covers the window (its content size
// is the director's window size at init) and is positioned by its corner. Held by the
// director's scene stack while it is started or pending; main thread only.
#pragma once

#include <string>

#include "engine/scene/Node.h"

namespace vn {

class Scene : public Node {
public:
    static Scene* create(); // autoreleased; null when init fails

    bool init() override;
    // "<Scene | tag = %d>"
    std::string describe() const override;
    Scene* scene() override { return this; }
    // Transition scenes answer true; the director then leaves the enter/exit calls to them.
    virtual bool isTransition() const { return false; }

protected:
    template <class U, class Init> friend U* createAutoreleased(Init);
    Scene();
};

} // namespace vn
