/*
 * Builds tweens from a getter and a setter that work on the live material through an id interned
 * once up front. The lambdas hold the material by reference, so it is also set as the tween's
 * target.
 */
#include "engine/render/MaterialTweens.h"

namespace Engine::Tweens {

Tween Fade(Material& m, float alpha, float seconds, std::string_view property) {
    const int id = Material::PropertyToID(property);
    return Tween::To([&m, id] { return m.GetColor(id).w; },
                     [&m, id](float a) {
                         // Rereading the whole colour on each step keeps rgb changes made
                         // elsewhere during the fade.
                         Engine::Color c = m.GetColor(id);
                         c.w = a;
                         m.SetColor(id, c);
                     },
                     alpha, seconds)
        .SetTarget(&m);
}

Tween Color(Material& m, const Engine::Color& to, float seconds, std::string_view property) {
    const int id = Material::PropertyToID(property);
    // Writes all four channels, alpha included.
    return Tween::To([&m, id] { return m.GetColor(id); }, [&m, id](Vector4 c) { m.SetColor(id, c); }, to, seconds)
        .SetTarget(&m);
}

Tween Float(Material& m, std::string_view property, float to, float seconds) {
    const int id = Material::PropertyToID(property);
    return Tween::To([&m, id] { return m.GetFloat(id); }, [&m, id](float v) { m.SetFloat(id, v); }, to, seconds)
        .SetTarget(&m);
}

}  // namespace Engine::Tweens
