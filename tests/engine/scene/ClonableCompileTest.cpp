// Compiled, never run: actions and sprite frames share the one Clonable, so a file may use
// both (a sprite animation does).
#include "engine/runtime/Action.h"
#include "engine/scene/SpriteFrame.h"

#include <type_traits>
#include <utility>

static_assert(std::is_base_of_v<vn::Clonable, vn::Action>);
static_assert(std::is_base_of_v<vn::Clonable, vn::SpriteFrame>);
static_assert(std::is_same_v<decltype(std::declval<const vn::SpriteFrame&>().clone()), vn::SpriteFrame*>);
