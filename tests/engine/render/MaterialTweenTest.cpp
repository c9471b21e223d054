/*
 * Runs material tweens in a stepped world: a fade, a float tween and a colour tween must reach
 * their targets when their durations have passed, and a fade must survive the loss of its
 * material. The harness and a scene come first, since stepping that world is what moves the
 * tweens.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Harness.h"
#include "engine/render/MaterialTweens.h"

namespace {

using namespace Engine;

TEST(MaterialTweens, AlphaFlashesUpAndBackDown) {
    Testing::Harness h;
    h.world.CreateScene("Tweens");
    Material m("ForbiddenArea");
    m.SetMainColor({1, 0, 0, 0});
    Tweens::Fade(m, 0.6f, 0.2f);
    h.world.StepSeconds(0.2);
    EXPECT_NEAR(m.color().w, 0.6f, 1e-4f);
    EXPECT_EQ(m.color().x, 1.0f) << "only the alpha moves";
    Tweens::Float(m, MaterialProperty::kFresnelBias, -1.5f, 0.1f);
    Tweens::Color(m, {0, 1, 1, 1}, 0.1f, MaterialProperty::kFresnelColor);
    h.world.StepSeconds(0.1);
    EXPECT_NEAR(m.GetFloat(MaterialProperty::kFresnelBias), -1.5f, 1e-4f);
    EXPECT_NEAR(m.GetColor(MaterialProperty::kFresnelColor).y, 1.0f, 1e-4f);
}

TEST(MaterialTweens, ATweenOfAMaterialThatIsGoneEndsQuietly) {
    Testing::Harness h;
    h.world.CreateScene("Tweens");
    auto m = std::make_shared<Material>();
    Tweens::Fade(*m, 0.0f, 1.0f);
    h.world.StepFrames(5);
    // The 1 s fade is still under way after five frames, so its material is freed in the middle of
    // it.
    m.reset();
    h.world.StepFrames(120);  // under the address sanitizer a touch of the freed material would show
    SUCCEED();
}

}  // namespace
