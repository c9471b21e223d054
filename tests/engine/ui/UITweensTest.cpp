// UI tween shortcuts on the generic tween API.
#include <gtest/gtest.h>

#include "UIBuild.h"
#include "engine/core/Time.h"

using namespace Engine;
using namespace UITest;

// Starts tweens on canvas groups, images, rectangles and labels, advances the world's clock and
// compares the animated values at chosen moments. One test samples a running tween half way and
// then at its end, the other covers a frozen clock and a target destroyed in mid-tween.
// Time::timeScale is global, so it has to be back at 1 before the test ends.
TEST(UITweens, FadesColoursFillsAndMovesReachTheirEndValues) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "Canvas");
    CanvasGroup& popup = *canvas.gameObject()->AddComponent<CanvasGroup>();
    Image& cooldown = MakeImage(h.world, *canvas.gameObject(), "Cooldown");
    cooldown.type = ImageType::Filled;
    UIRect& hint = MakeRect(h.world, *canvas.gameObject(), "Hint");
    Text& label = *hint.gameObject()->AddComponent<Text>();
    label.text = "Wave 2";

    popup.alpha = 0;
    bool faded = false;
    Tweens::Fade(popup, 1, 0.5f).OnComplete([&] { faded = true; });
    // Goes from 1 to 0 in 2 seconds, longer than the others: at 1.0 it is half way, and at 2.1 it
    // has ended.
    Tweens::FillAmount(cooldown, 0, 2).SetEase(Ease::Linear);
    Tweens::Fade(label, 0.25f, 1);
    // Runs on the same image as the fill tween, so starting one must not cancel the other.
    Tweens::ColorTo(cooldown, Color(1, 0, 0, 1), 1);
    Tweens::AnchorPos(hint, {200, -400}, 1).SetEase(Ease::Linear);
    Tweens::Scale(hint, 2, 1);

    h.world.StepSeconds(1.0);
    EXPECT_TRUE(faded);
    EXPECT_FLOAT_EQ(popup.alpha, 1);
    EXPECT_NEAR(cooldown.fillAmount, 0.5f, 0.02f);  // linear: half way after half the time
    EXPECT_FLOAT_EQ(label.color.w, 0.25f);
    EXPECT_EQ(cooldown.color, Color(1, 0, 0, 1));
    EXPECT_EQ(hint.anchorOffset, Vector2(200, -400));
    EXPECT_EQ(hint.transform().localScale, Vector3(2));
    h.world.StepSeconds(1.1);
    EXPECT_FLOAT_EQ(cooldown.fillAmount, 0);
    // The layout followed the tweened anchored position.
    EXPECT_FLOAT_EQ(hint.transform().localPosition.x, 200);
}

TEST(UITweens, UnscaledFadesPlayWhileTheGameIsFrozenAndDestroyedTargetsEndQuietly) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "Tutorial");
    CanvasGroup& overlay = *canvas.gameObject()->AddComponent<CanvasGroup>();
    Image& dark = MakeImage(h.world, *canvas.gameObject(), "Dark");
    overlay.alpha = 0;
    Time::timeScale = 0;
    Tweens::Fade(overlay, 1, 0.2f).SetUnscaledTime(true);
    Tweens::Fade(dark, 0, 0.2f);  // scaled: waits
    h.world.StepFrames(30);
    EXPECT_FLOAT_EQ(overlay.alpha, 1);
    EXPECT_FLOAT_EQ(dark.color.w, 1);
    Time::timeScale = 1;

    int updates = 0;
    // Five seconds is far longer than the few frames stepped here, so the updates stop because of
    // the destruction and not because the tween ended.
    Tweens::FillAmount(dark, 0, 5).OnUpdate([&] { ++updates; });
    h.world.StepFrames(3);
    const int before = updates;
    h.world.Destroy(dark.gameObject());
    h.world.StepFrames(10);  // the tween's target is gone: no more steps
    // One further update is tolerated around the destruction itself.
    EXPECT_LE(updates, before + 1);
    // The image is gone by now, so its address serves purely as a lookup key.
    EXPECT_EQ(Tween::CountOf(&dark), 0);
    Time::timeScale = 1;
}
