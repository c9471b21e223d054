// Tween shortcuts on materials: the alpha, a colour or a float property.
// The material is the tween's target, so the tween ends quietly when the
// material goes (its renderer destroyed, or replaced by an own copy).
#pragma once

#include <string_view>

#include "engine/render/Material.h"
#include "engine/tween/Tween.h"

namespace Engine::Tweens {

// The alpha of "_Color" (or of another colour property).
Tween Fade(Material& m, float alpha, float seconds, std::string_view property = MaterialProperty::kColor);
Tween Color(Material& m, const Engine::Color& to, float seconds, std::string_view property = MaterialProperty::kColor);
Tween Float(Material& m, std::string_view property, float to, float seconds);

}  // namespace Engine::Tweens
