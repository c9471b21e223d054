/*
 * Checks the tween engine by animating plain values and transforms, stepping the harness world a
 * known number of frames and comparing the result with hand-computed numbers. A frame lasts 1/60
 * s, so 30 frames are half a second, and the expected figures follow from that. Tweens advance
 * only while the world steps, and the handles kept by a test serve to pause, kill or query them.
 * Time::timeScale is shared by the whole program, so a test that changes it sets it back to 1
 * before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "engine/core/Time.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"

using namespace Engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A float to animate, with the tween made around it.
struct Value {
    float v = 0;
    Tween To(float end, float seconds) {
        // Both lambdas capture this, so a Value must stay alive and at the same address while its
        // tween runs. The ease is set to Linear, since the default is not, which makes expected
        // values simple proportions of the time.
        return Tween::To([this] { return v; }, [this](float x) { v = x; }, end, seconds).SetEase(Ease::Linear);
    }
};

// Yaw in (-180, 180].
float Yaw(const Transform& t) {
    // Angles can come back in another turn, for example 350 for -10; one subtraction of 360 brings
    // that back, and -180 becomes 180. The tests can then compare signed angles.
    float y = t.localEulerAngles().y;
    while (y > 180) y -= 360;
    while (y <= -180) y += 360;
    return y;
}

// A component with a plain number in it, so that a tween can write into something that dies
// together with its object.
class Counter : public Behaviour<Counter> {
public:
    int ticks = 0;
};

}  // namespace

// ---- basics ----------------------------------------------------------------------------------------

TEST(Tween, MovesLinearlyAndCompletesOnceAtItsDuration) {
    Testing::Harness h;
    Value x;
    int completions = 0, kills = 0;
    Tween t = x.To(10, 1).OnComplete([&] { ++completions; }).OnKill([&] { ++kills; });
    h.world.StepFrames(30);
    EXPECT_NEAR(x.v, 5, 1e-3f);
    EXPECT_TRUE(t.IsActive());
    // This makes 59 frames, one short of the duration, to prove that completion does not come
    // early.
    h.world.StepFrames(29);
    EXPECT_LT(x.v, 10);
    EXPECT_EQ(completions, 0);
    h.world.Step();  // frame 60: one second has passed
    EXPECT_FLOAT_EQ(x.v, 10);
    EXPECT_EQ(completions, 1);
    // Running to the natural end also calls OnKill, not only an explicit Kill.
    EXPECT_EQ(kills, 1);
    EXPECT_FALSE(t.IsActive());
    h.world.StepFrames(10);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST(Tween, DefaultEaseIsOutQuad) {
    Testing::Harness h;
    float v = 0;
    // Made without Value, because Value sets its own ease. At half time OutQuad gives 1 - 0.5 *
    // 0.5 = 0.75 rather than 0.5.
    Tween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
    h.world.StepFrames(30);
    EXPECT_NEAR(v, EaseValue(Ease::OutQuad, 0.5f), 1e-4f);
}

TEST(Tween, StartValueIsTakenWhenItStartsAfterItsDelay) {
    Testing::Harness h;
    Value x;
    x.To(10, 0.5f).SetDelay(0.5f);
    h.world.StepFrames(15);
    EXPECT_EQ(x.v, 0);  // still waiting
    x.v = 4;            // changed during the delay: the tween starts from here
    // Frame 45 is 0.25 s into the half-second tween, so the value is halfway from 4 to 10, which
    // is 7. A start value taken at creation would have given 5.
    h.world.StepFrames(15 + 15);
    EXPECT_NEAR(x.v, 7, 1e-3f);
    h.world.StepFrames(15);
    EXPECT_FLOAT_EQ(x.v, 10);
}

TEST(Tween, ZeroDurationAppliesTheEndValueAtTheFirstStep) {
    Testing::Harness h;
    Value x;
    bool done = false;
    x.To(3, 0).OnComplete([&] { done = true; });
    EXPECT_EQ(x.v, 0);  // nothing happens before the Tweens step
    h.world.Step();
    EXPECT_EQ(x.v, 3);
    EXPECT_TRUE(done);
}

TEST(Tween, RelativeAndFrom) {
    Testing::Harness h;
    Value a, b;
    a.v = 2;
    // Relative adds the end value to the start: 2 + 3 = 5.
    a.To(3, 0.5f).SetRelative();
    b.v = 5;
    b.To(1, 0.5f).From();  // jumps to 1 now and plays back to 5
    // From writes its value at once, without waiting for a step, and the 5 held before the call
    // becomes the end.
    EXPECT_EQ(b.v, 1);
    h.world.StepFrames(30);
    EXPECT_FLOAT_EQ(a.v, 5);
    EXPECT_FLOAT_EQ(b.v, 5);
}

TEST(Tween, VectorColourAndQuaternionValues) {
    Testing::Harness h;
    Vector3 p(0);
    Color c(1, 1, 1, 1);
    // The scalar part comes first, so this is the identity rotation.
    Quaternion q(1, 0, 0, 0);
    Tween::To([&] { return p; }, [&](Vector3 v) { p = v; }, Vector3(2, 4, 6), 1).SetEase(Ease::Linear);
    Tween::To([&] { return c; }, [&](Color v) { c = v; }, Color(1, 0, 0, 0), 1).SetEase(Ease::Linear);
    Tween::To([&] { return q; }, [&](Quaternion v) { q = v; }, EulerDegrees({0, 90, 0}), 1).SetEase(Ease::Linear);
    h.world.StepFrames(30);
    EXPECT_NEAR(p.y, 2, 1e-3f);
    // Colour channels are read as vector components: y is green and w is alpha. Both go from 1 to
    // 0, so half time gives 0.5.
    EXPECT_NEAR(c.y, 0.5f, 1e-3f);
    EXPECT_NEAR(c.w, 0.5f, 1e-3f);
    // Half the time gives half the angle, so the rotation has to turn at an even rate between the
    // two orientations.
    EXPECT_NEAR(ToEulerDegrees(q).y, 45, 0.05f);
    h.world.StepFrames(30);
    EXPECT_NEAR(ToEulerDegrees(q).y, 90, 0.05f);
}

TEST(Tween, ATweenMadeInUpdateTakesItsFirstStepInTheSameFrame) {
    Testing::Harness h;
    h.world.CreateScene("Test");
    SceneObject* o = h.world.CreateObject("Mover");
    Tweens::LocalMoveX(o->transform(), 60, 1).SetEase(Ease::Linear);
    h.world.Step();
    // 60 units in one second is one unit per frame. An x of 1 after a single step shows that a new
    // tween does not sit out a frame.
    EXPECT_NEAR(o->transform().localPosition.x, 1, 1e-3f);
}

// ---- punch -------------------------------------------------------------------------------------------

TEST(TweenPunch, LeavesAndReturnsExactlyToRest) {
    Testing::Harness h;
    h.world.CreateScene("Test");
    SceneObject* o = h.world.CreateObject("Door");
    o->transform().localPosition = {1, 2, 3};
    o->transform().localScale = {2, 2, 2};
    // The three punches work on separate parts of the transform and last 0.5, 0.2 and 0.3 s. The
    // 40 frames below are about 0.67 s, so all of them have ended by the final checks.
    Tweens::PunchPosition(o->transform(), {0, 1, 0}, 0.5f, 10, 1);
    Tweens::PunchScale(o->transform(), {-0.1f, -0.1f, -0.1f}, 0.2f, 1, 0);
    Tweens::PunchRotation(o->transform(), {0, 20, 0}, 0.3f, 10, 0.3f);
    // These track the extremes over the run, because the final pose alone could not tell a
    // finished punch from one that never moved.
    float maxY = 0, minScale = 2;
    for (int i = 0; i < 40; ++i) {
        h.world.Step();
        maxY = std::max(maxY, o->transform().localPosition.y - 2);
        minScale = std::min(minScale, o->transform().localScale.x);
    }
    EXPECT_GT(maxY, 0.5f);                   // it moved out in the punch's direction
    EXPECT_NEAR(minScale, 1.9f, 0.01f);       // one vibration: shrinks once by the punch...
    EXPECT_EQ(o->transform().localPosition, Vector3(1, 2, 3));  // ...and everything is back at rest
    EXPECT_EQ(o->transform().localScale, Vector3(2, 2, 2));
    EXPECT_NEAR(Yaw(o->transform()), 0, 1e-3f);
}

TEST(TweenPunch, SegmentsFollowTheStatedFormula) {
    Testing::Harness h;
    Vector3 v(0);
    std::vector<float> samples;
    // 10 vibrato × 0.3 s = 3 segments: +10, -3 (elasticity 0.3 of strength), 0;
    // durations proportional to 1, 2, 3 (0.05, 0.1, 0.15 s).
    Tween::Punch([&] { return v; }, [&](Vector3 x) { v = x; }, {10, 0, 0}, 0.3f, 10, 0.3f).SetEase(Ease::Linear);
    for (int i = 0; i < 18; ++i) {
        h.world.Step();
        samples.push_back(v.x);
    }
    // Sample i is taken after frame i + 1, so index 2 is frame 3, or 0.05 s. Likewise index 8 is
    // 0.15 s and index 17 is 0.3 s.
    EXPECT_NEAR(samples[2], 10, 1e-3f);   // 0.05 s: the first swing's peak
    // The strength has decayed to two thirds of 10, about 6.667; times 0.3 that makes 2, with the
    // sign turned for the backward swing.
    EXPECT_NEAR(samples[8], -2, 1e-2f);   // 0.15 s: the backward swing, 0.3 × the decayed strength (6.667)
    EXPECT_NEAR(samples[17], 0, 1e-6f);   // 0.3 s: at rest
}

// ---- blendable ----------------------------------------------------------------------------------------

TEST(TweenBlendable, SeveralOnOneTargetAddUpAndKeepOtherWrites) {
    Testing::Harness h;
    h.world.CreateScene("Test");
    SceneObject* o = h.world.CreateObject("Unit");
    Transform& t = o->transform();
    Tweens::BlendableLocalMoveBy(t, {1, 0, 0}, 1).SetEase(Ease::Linear);
    Tweens::BlendableLocalMoveBy(t, {0, -1, 0}, 0.5f).SetEase(Ease::Linear);
    Tweens::BlendableLocalMoveBy(t, {1, 0, 0}, 0.5f).SetEase(Ease::Linear).SetDelay(0.25f);
    h.world.StepFrames(30);
    // At 0.5 s the first tween has given half of its 1, and the delayed one, started at 0.25 s, is
    // halfway through its own 1.
    EXPECT_NEAR(t.localPosition.x, 0.5f + 0.5f, 1e-3f);
    EXPECT_NEAR(t.localPosition.y, -1, 1e-3f);
    t.localPosition.z = 7;  // someone else writes: kept
    h.world.StepFrames(30);
    // Both x tweens have now given their full 1. The sum and the untouched z only work out if each
    // tween adds its change to the current position instead of writing an absolute one.
    EXPECT_NEAR(t.localPosition.x, 2, 1e-4f);
    EXPECT_NEAR(t.localPosition.y, -1, 1e-4f);
    EXPECT_NEAR(t.localPosition.z, 7, 1e-6f);
}

TEST(TweenBlendable, PunchesOfSuccessiveHitsBlendAndEndAtRest) {
    Testing::Harness h;
    h.world.CreateScene("Test");
    SceneObject* door = h.world.CreateObject("LeftDoor");
    door->transform().SetLocalEulerAngles({0, 30, 0});
    for (int hit = 0; hit < 3; ++hit) {
        // Punches start 5 frames apart but last 18, so they overlap. Each must add up to zero over
        // its life; one that took the shaken pose as its rest would leave the door away from 30.
        Tweens::BlendablePunchRotation(door->transform(), {0, -10, 0}, 0.3f, 10, 0.3f);
        h.world.StepFrames(5);  // the next hit lands while the last still shakes
    }
    h.world.StepFrames(30);
    EXPECT_NEAR(Yaw(door->transform()), 30, 1e-3f);
}

TEST(TweenBlendable, GateDoorsOpenRelativeToWhereTheyStand) {
    Testing::Harness h;
    h.world.CreateScene("Test");
    SceneObject* left = h.world.CreateObject("LeftDoor");
    left->transform().SetLocalEulerAngles({0, 10, 0});
    Tweens::BlendablePunchRotation(left->transform(), {0, -10, 0}, 0.3f, 10, 0.3f);
    Tweens::BlendableLocalRotateBy(left->transform(), {0, -80, 0}, 0.3f).SetEase(Ease::OutBounce);
    h.world.StepFrames(18);
    // After 18 frames, or 0.3 s, both tweens are over: the punch adds nothing in the end and the
    // rotation adds -80, so 10 becomes -70.
    EXPECT_NEAR(Yaw(left->transform()), -70, 1e-2f);
}

// ---- sequences ------------------------------------------------------------------------------------------

TEST(TweenSequence, AppendJoinInsertIntervalAndCallbacksKeepTheirTimes) {
    Testing::Harness h;
    Value a, b, c;
    std::vector<std::string> events;
    // Events carry the frame number, which lets one comparison check both their order and their
    // time.
    auto frame = [&] { return std::to_string(Time::frameCount()); };
    Sequence s = Sequence::Create()
                     .Append(a.To(1, 0.5f))                                    // 0.0 – 0.5
                     .Join(b.To(1, 0.25f))                                     // 0.0 – 0.25
                     .AppendInterval(0.25f)                                    // 0.5 – 0.75
                     .AppendCallback([&] { events.push_back("cb@" + frame()); })  // 0.75
                     .Append(c.To(2, 0.5f))                                    // 0.75 – 1.25
                     .InsertCallback(0.1f, [&] { events.push_back("early@" + frame()); })
                     .OnComplete([&] { events.push_back("done@" + frame()); });
    // 0.5 + 0.25 + 0.5 = 1.25. The joined tween and the inserted callback lie within time already
    // covered, so they add no length.
    EXPECT_FLOAT_EQ(s.Duration(), 1.25f);
    h.world.StepFrames(15);  // 0.25 s
    EXPECT_NEAR(a.v, 0.5f, 1e-3f);
    EXPECT_NEAR(b.v, 1, 1e-6f);
    EXPECT_EQ(c.v, 0);
    h.world.StepFrames(30);  // 0.75 s
    EXPECT_FLOAT_EQ(a.v, 1);
    EXPECT_NEAR(c.v, 0, 1e-4f);
    h.world.StepFrames(15);  // 1.0 s
    EXPECT_NEAR(c.v, 1, 1e-3f);
    h.world.StepFrames(15);  // 1.25 s
    EXPECT_FLOAT_EQ(c.v, 2);
    // At 60 frames per second, 0.1 s is frame 6, 0.75 s is frame 45 and 1.25 s is frame 75. The
    // early callback was added last yet fires first, as its time counts from the start of the
    // sequence.
    EXPECT_EQ(events, (std::vector<std::string>{"early@6", "cb@45", "done@75"}));
    EXPECT_FALSE(s.IsActive());
}

TEST(TweenSequence, AJoinAfterAnIntervalStartsWithTheInterval) {
    Testing::Harness h;
    Value a, b;
    Sequence s = Sequence::Create()
                     .Append(a.To(1, 0.5f))  // 0.0 – 0.5
                     .AppendInterval(0.5f)   // 0.5 – 1.0
                     .Join(b.To(1, 0.25f));  // 0.5 – 0.75
    EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
    h.world.StepFrames(24);  // 0.4 s
    EXPECT_EQ(b.v, 0);
    h.world.StepFrames(12);  // 0.6 s
    // Join goes back to where the interval began, at 0.5 s. At 0.6 s the tween has run 0.1 of its
    // 0.25 s, which is 0.4.
    EXPECT_NEAR(b.v, 0.4f, 1e-3f);
    h.world.StepFrames(9);   // 0.75 s
    EXPECT_FLOAT_EQ(b.v, 1);
}

TEST(TweenSequence, LaterTweensStartFromWhereEarlierOnesLeftTheValue) {
    Testing::Harness h;
    Value x;
    // The second tween must read its start value when its turn comes, which is 5. Read while the
    // sequence was being built, it would be 0, and the value would never fall from 5 to 2.5.
    Sequence::Create().Append(x.To(5, 0.5f)).Append(x.To(0, 0.5f));
    h.world.StepFrames(30);
    EXPECT_FLOAT_EQ(x.v, 5);
    h.world.StepFrames(15);
    EXPECT_NEAR(x.v, 2.5f, 1e-3f);
    h.world.StepFrames(15);
    EXPECT_FLOAT_EQ(x.v, 0);
}

TEST(TweenSequence, ForbiddenAreaFlashRestartsFromTheAlphaReached) {
    Testing::Harness h;
    float alpha = 0;
    auto flash = [&] {
        return Sequence::Create()
            .Append(Tween::To([&] { return alpha; }, [&](float a) { alpha = a; }, 0.6f, 0.2f).SetEase(Ease::OutExpo))
            .Append(Tween::To([&] { return alpha; }, [&](float a) { alpha = a; }, 0.0f, 0.8f).SetEase(Ease::OutSine));
    };
    // The rise takes 0.2 s and the fade 0.8 s, so frame 18 is 0.1 s into the fade and alpha lies
    // between 0 and 0.6.
    Sequence first = flash();
    h.world.StepFrames(18);  // 0.3 s: into the fade-out
    const float reached = alpha;
    EXPECT_GT(reached, 0);
    EXPECT_LT(reached, 0.6f);
    // Kill leaves alpha where it stands. The old sequence has to go first, or both would write
    // alpha in the same frames.
    first.Kill();
    Sequence second = flash();
    h.world.Step();
    EXPECT_GT(alpha, reached);  // rising again from where the first stood
    EXPECT_FALSE(first.IsActive());
    // One step plus these 59 make the full second of the new flash, so alpha must be back at 0.
    h.world.StepFrames(59);
    EXPECT_NEAR(alpha, 0, 1e-6f);
}

TEST(TweenSequence, TutorialTapLoopRunsForeverOnUnscaledTime) {
    Testing::Harness h;
    // With the game clock stopped, only the unscaled setting can make this loop advance.
    Time::timeScale = 0;
    std::vector<int64_t> taps;
    Sequence loop = Sequence::Create()
                        .AppendInterval(1)
                        .AppendCallback([&] { taps.push_back(Time::frameCount()); })
                        .SetLoops(-1)
                        .SetUnscaledTime(true);
    h.world.StepFrames(181);
    // A loop is just the one-second interval, with the callback at its end, so taps fall on frames
    // 60, 120 and 180. The 181st frame shows that nothing extra follows directly.
    EXPECT_EQ(taps, (std::vector<int64_t>{60, 120, 180}));
    loop.Kill();
    h.world.StepFrames(120);
    EXPECT_EQ(taps.size(), 3u);
    Time::timeScale = 1;
}

TEST(TweenSequence, MergeTutorialLoopRewindsTheFingerEachTime) {
    Testing::Harness h;
    Vector2 finger(0, 0);
    auto move = [&](Vector2 to, float s) {
        return Tween::To([&] { return finger; }, [&](Vector2 v) { finger = v; }, to, s).SetEase(Ease::Linear);
    };
    int touches = 0, releases = 0;
    Sequence::Create()
        .AppendInterval(0.3f)
        .AppendCallback([&] { ++touches; })
        .AppendInterval(0.55f)
        .Append(move({100, 0}, 1))
        .AppendInterval(0.3f)
        .AppendCallback([&] { ++releases; })
        .AppendInterval(0.8f)
        .Append(move({0, 0}, 0.2f))
        .SetLoops(-1)
        .SetUnscaledTime(true);
    // The drag starts after 0.3 + 0.55 = 0.85 s and lasts one second, so half a second more puts
    // the finger at 50.
    h.world.StepSeconds(0.85 + 0.5);
    EXPECT_NEAR(finger.x, 50, 0.2f);
    // One loop lasts 0.3 + 0.55 + 1 + 0.3 + 0.8 + 0.2 = 3.15 s. The steps so far came to 1.35 s,
    // so this ends at 4.5 s, the same point one loop later.
    h.world.StepSeconds(3.15 - 1.35 + 0.85 + 0.5);  // half way through the second loop's drag
    EXPECT_NEAR(finger.x, 50, 0.5f);
    // Touches come at 0.3 s and 3.45 s, while releases come at 2.15 s and not again until 5.3 s.
    EXPECT_EQ(touches, 2);
    EXPECT_EQ(releases, 1);
}

// ---- loops ------------------------------------------------------------------------------------------------

TEST(TweenLoops, RestartYoyoIncrementalAndForever) {
    Testing::Harness h;
    Value r, y, inc, forever;
    int steps = 0;
    r.To(1, 0.5f).SetLoops(3, LoopType::Restart).OnLoopEnd([&] { ++steps; });
    y.To(1, 0.5f).SetLoops(2, LoopType::Yoyo);
    inc.To(1, 0.5f).SetLoops(3, LoopType::Incremental);
    Tween f = forever.To(1, 0.5f).SetLoops(-1, LoopType::Yoyo);
    h.world.StepFrames(45);  // 0.75 s
    // At 0.75 s each tween is halfway through its second loop. Restart goes from 0 to 1 again,
    // yoyo runs back from 1 to 0, and incremental builds on the 1 already reached.
    EXPECT_NEAR(r.v, 0.5f, 1e-3f);
    EXPECT_NEAR(y.v, 0.5f, 1e-3f);
    EXPECT_NEAR(inc.v, 1.5f, 1e-3f);
    EXPECT_EQ(steps, 1);
    h.world.StepFrames(15);  // 1.0 s
    EXPECT_NEAR(y.v, 0, 1e-5f);  // the yoyo is back home and done
    h.world.StepFrames(30);  // 1.5 s
    EXPECT_FLOAT_EQ(r.v, 1);
    EXPECT_FLOAT_EQ(inc.v, 3);
    // The last loop's end counts as well, so three loops give three calls.
    EXPECT_EQ(steps, 3);
    h.world.StepFrames(600);
    EXPECT_TRUE(f.IsActive());
    EXPECT_EQ(f.Duration(), -1);
    // The frames add up to 690, or 11.5 s, which is 23 loops of half a second. Asking for 22
    // leaves one loop for rounding, and the duration of an endless tween reads as -1.
    EXPECT_GE(f.CompletedLoops(), 22);
}

// ---- time --------------------------------------------------------------------------------------------------

TEST(TweenTime, UnscaledPlaysAtTimeScaleZeroScaledWaits) {
    Testing::Harness h;
    Time::timeScale = 0;
    Value scaled, unscaled;
    scaled.To(1, 1);
    unscaled.To(1, 1).SetUnscaledTime(true);
    h.world.StepFrames(60);
    EXPECT_EQ(scaled.v, 0);
    EXPECT_FLOAT_EQ(unscaled.v, 1);
    Time::timeScale = 2;
    h.world.StepFrames(15);
    // A quarter of a second of frames at double speed moves the scaled tween by half a second.
    EXPECT_NEAR(scaled.v, 0.5f, 1e-3f);
    Time::timeScale = 1;
}

TEST(TweenTime, PausedTweensHoldAndPlayOn) {
    Testing::Harness h;
    Value x;
    Tween t = x.To(1, 1);
    h.world.StepFrames(15);
    t.Pause();
    h.world.StepFrames(30);
    // The 30 paused frames must not count: the value stays at the 0.25 reached before, and the
    // next 15 frames bring it to 0.5.
    EXPECT_NEAR(x.v, 0.25f, 1e-3f);
    t.Play();
    h.world.StepFrames(15);
    EXPECT_NEAR(x.v, 0.5f, 1e-3f);
}

TEST(TweenTime, DelayedCallFiresOnceAndKeepsTheHandlesOwnCallbacks) {
    Testing::Harness h;
    int calls = 0, steps = 0, completes = 0;
    int64_t at = 0;
    Tween::DelayedCall(0.5f, [&] {
        ++calls;
        at = Time::frameCount();
    }).OnLoopEnd([&] { ++steps; }).OnComplete([&] { ++completes; });
    // Well past the 0.5 s delay, so a second call would show up in the counts. The delayed
    // function and the two callbacks added afterwards must all run, so neither setter may replace
    // it.
    h.world.StepFrames(100);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(at, 30);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(completes, 1);
}

// ---- killing ----------------------------------------------------------------------------------------------

TEST(TweenKill, KillStopsWhereItStandsKillCompleteJumpsToTheEnd) {
    Testing::Harness h;
    Value a, b;
    std::vector<std::string> order;
    Tween ta = a.To(1, 1).OnComplete([&] { order.push_back("a.complete"); }).OnKill([&] { order.push_back("a.kill"); });
    Tween tb = b.To(1, 1).OnComplete([&] { order.push_back("b.complete"); }).OnKill([&] { order.push_back("b.kill"); });
    h.world.StepFrames(15);
    ta.Kill();
    tb.Kill(true);
    EXPECT_NEAR(a.v, 0.25f, 1e-3f);
    EXPECT_FLOAT_EQ(b.v, 1);
    // A plain Kill calls only OnKill. Kill(true) first jumps to the end value and completes, then
    // calls OnKill.
    EXPECT_EQ(order, (std::vector<std::string>{"a.kill", "b.complete", "b.kill"}));
    ta.Kill();  // harmless on an ended tween, as is everything else
    ta.Complete();
    ta.SetEase(Ease::InBack).Play();
    h.world.StepFrames(60);
    EXPECT_NEAR(a.v, 0.25f, 1e-3f);
    EXPECT_EQ(order.size(), 3u);
}

TEST(TweenKill, KillCompleteEndsAForeverLoopOnItsCurrentLoopsEndValue) {
    Testing::Harness h;
    struct Case {
        const char* name;
        LoopType type;
        int frames;     // played before the kill
        float expected; // the end value of the loop it was in
    };
    // An endless tween has no final value, so completing it uses the end of the loop in progress.
    // 75 frames are 1.25 s, inside the second loop: for yoyo that loop runs back to 0, for
    // incremental it ends at 2. 130 frames fall in the third loop.
    const Case cases[] = {
        {"restart, first loop", LoopType::Restart, 15, 1},
        {"restart, third loop", LoopType::Restart, 130, 1},
        {"yoyo, backward loop", LoopType::Yoyo, 75, 0},
        {"incremental, second loop", LoopType::Incremental, 75, 2},
    };
    for (const Case& c : cases) {
        Value a, seqValue;
        int completes = 0;
        Tween t = a.To(1, 1).SetLoops(-1, c.type).OnComplete([&] { ++completes; });
        Sequence s = Sequence::Create().Append(seqValue.To(1, 1)).SetLoops(-1, c.type).OnComplete([&] { ++completes; });
        h.world.StepFrames(c.frames);
        // Both are ended before this round's locals go out of scope, because their lambdas refer
        // to those locals.
        t.Kill(true);
        s.Kill(true);
        EXPECT_NEAR(a.v, c.expected, 1e-4f) << c.name;
        // Inside a sequence the nested tween replays its own range from 0 to 1 in every loop, so
        // an incremental sequence still ends on 1 here.
        EXPECT_NEAR(seqValue.v, c.type == LoopType::Incremental ? 1.0f : c.expected, 1e-4f) << c.name << " (sequence)";
        EXPECT_EQ(completes, 2) << c.name;
        EXPECT_FALSE(t.IsActive() || s.IsActive()) << c.name;
    }
}

TEST(TweenKill, FromInsideCallbacks) {
    Testing::Harness h;
    Value self, other, seqValue;
    // The handle is declared before it is assigned so that the callback can capture it by
    // reference and kill the very tween it belongs to.
    Tween selfKiller;
    selfKiller = self.To(1, 1).OnUpdate([&] {
        if (self.v >= 0.25f) selfKiller.Kill();
    });
    Tween victim = other.To(1, 1);
    Tween killer = Tween::DelayedCall(0.1f, [&] { victim.Kill(); });
    Sequence seq;
    seq = Sequence::Create()
              .Append(seqValue.To(1, 0.5f))
              .InsertCallback(0.2f, [&] { seq.Kill(); })
              .Append(seqValue.To(5, 0.5f));
    h.world.StepFrames(60);
    EXPECT_NEAR(self.v, 0.25f, 1e-3f);
    // 0.1 s is six frames. The victim has already taken its step in that frame when the delayed
    // call kills it, so it stands at 0.1.
    EXPECT_NEAR(other.v, 0.1f, 1e-3f);
    // The sequence kills itself at 0.2 s, when the first tween is at 0.2 / 0.5 = 0.4. The later
    // tween towards 5 must not start.
    EXPECT_NEAR(seqValue.v, 0.4f, 0.02f);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST(TweenKill, KillAllOfATargetAndFromItsOwnCompletion) {
    Testing::Harness h;
    h.world.CreateScene("Test");
    SceneObject* o = h.world.CreateObject("Finger");
    SceneObject* other = h.world.CreateObject("Other");
    Tweens::LocalMoveX(o->transform(), 5, 1);
    Tweens::Scale(o->transform(), 2, 1);
    Tweens::Scale(other->transform(), 2, 1);
    Value x;
    // This tween has no link to the object, so it is not in the count of 2 below and is free to
    // kill the object's tweens from its own completion.
    x.To(1, 0.1f).OnComplete([&] { Tweens::Kill(o->transform()); });
    EXPECT_EQ(Tween::CountOf(o), 2);
    h.world.StepFrames(10);
    EXPECT_FALSE(Tweens::IsTweening(o->transform()));
    EXPECT_TRUE(Tweens::IsTweening(other->transform()));
    const float stoodAt = o->transform().localPosition.x;
    h.world.StepFrames(60);
    EXPECT_EQ(o->transform().localPosition.x, stoodAt);
    // The second object's scale runs on to its end, so killing by target must leave other targets
    // alone.
    EXPECT_EQ(other->transform().localScale, Vector3(2));
}

TEST(TweenKill, KillingEverythingFromACallbackMidPass) {
    Testing::Harness h;
    // Sized once and never grown, since each tween keeps the address of its Value.
    std::vector<Value> values(20);
    for (auto& v : values) v.To(1, 1);
    Value trigger;
    // The kill comes from inside the pass that steps the tweens, so the engine must cope with its
    // whole list ending mid-walk. It falls on frame 12, hence 0.2 for every value.
    trigger.To(1, 0.2f).OnComplete([] { Tween::KillAll(); });
    h.world.StepFrames(30);
    for (auto& v : values) EXPECT_NEAR(v.v, 0.2f, 1e-3f);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

// ---- targets that die ----------------------------------------------------------------------------------------

TEST(TweenTarget, DestroyedMidTweenEndsQuietly) {
    Testing::Harness h;
    h.world.CreateScene("Test");
    SceneObject* o = h.world.CreateObject("Unit");
    auto* holder = o->AddComponent<Counter>();
    int completes = 0, kills = 0, updates = 0;
    Tween move = Tweens::LocalMoveY(o->transform(), -1, 0.9f)
                     .OnComplete([&] { ++completes; })
                     .OnKill([&] { ++kills; })
                     .OnUpdate([&] { ++updates; });
    // A tween on a component's value, linked to the component.
    Tween count = Tween::To([holder] { return float(holder->ticks); }, [holder](float v) { holder->ticks = int(v); },
                            100.0f, 1)
                      .SetTarget(holder);
    Sequence seq = Sequence::Create().Append(Tweens::Scale(o->transform(), 3, 1)).AppendCallback([&] { ++completes; });
    h.world.StepFrames(10);
    const int updatesBefore = updates;
    // Three links to the dying object are covered: a tween on its transform, one tied to its
    // component through SetTarget, and one nested in a sequence.
    h.world.Destroy(o);
    h.world.StepFrames(120);  // AddressSanitizer watches every step after this
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(count.IsActive());
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(completes, 0);
    // Losing the target is neither a completion nor a kill, so no callback runs, unlike Kill,
    // which calls OnKill.
    EXPECT_EQ(kills, 0);
    // One more update is allowed, because the destroyed object may still be stepped once before
    // its tweens end.
    EXPECT_LE(updates, updatesBefore + 1);
    EXPECT_EQ(Tween::ActiveCount(), 0);
    move.Kill(true);  // handles stay safe to use
    seq.Complete();
}

TEST(TweenTarget, LinkedTweenEndsWithItsOwner) {
    Testing::Harness h;
    h.world.CreateScene("Test");
    SceneObject* owner = h.world.CreateObject("Panel");
    Value x;
    bool called = false;
    // The animated value has no tie to the panel; SetOwner alone makes the tween end with it. Five
    // frames reach about 0.08, well under the 0.2 checked below.
    Tween t = x.To(1, 1).SetOwner(owner).OnComplete([&] { called = true; });
    h.world.StepFrames(5);
    h.world.DestroyImmediate(owner);
    h.world.StepFrames(60);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(called);
    EXPECT_LT(x.v, 0.2f);
}

TEST(TweenTarget, TransformShortcutsMoveScaleAndRotate) {
    Testing::Harness h;
    h.world.CreateScene("Test");
    SceneObject* parent = h.world.CreateObject("Parent");
    parent->transform().localPosition = {10, 0, 0};
    SceneObject* o = h.world.CreateObject("Child", &parent->transform());
    Tweens::Move(o->transform(), {10, 5, 0}, 0.5f);
    Tweens::Scale(o->transform(), {1, 2, 3}, 0.5f);
    Tweens::LocalRotate(o->transform(), {0, 350, 0}, 0.5f).SetEase(Ease::Linear);  // the short way: -10 degrees
    h.world.StepFrames(15);
    // Half the time gives half of the short turn from 0 to -10. Going the long way round would
    // show 175 instead.
    EXPECT_NEAR(Yaw(o->transform()), -5, 1e-2f);
    h.world.StepFrames(15);
    EXPECT_NEAR(glm::distance(o->transform().position(), Vector3(10, 5, 0)), 0, 1e-4f);
    // Move takes a world position. The parent stands at x = 10, so a world x of 10 is a local x of
    // 0.
    EXPECT_NEAR(o->transform().localPosition.x, 0, 1e-4f);
    EXPECT_EQ(o->transform().localScale, Vector3(1, 2, 3));
    EXPECT_NEAR(Yaw(o->transform()), -10, 1e-2f);
}

TEST(TweenTarget, WaveAnnouncementPacing) {
    // Fade in over 0.5 s, then out over 3 s from the completion: the next wave
    // starts 3.5 s after the announcement plus at most a frame of rounding.
    Testing::Harness h;
    float alpha = 0;
    int64_t nextWaveFrame = 0;
    auto fade = [&](float to, float s) {
        return Tween::To([&] { return alpha; }, [&](float a) { alpha = a; }, to, s);
    };
    // The fade-out is created inside the first fade's completion, so it starts from the alpha of 1
    // just reached. 0.5 s + 3 s is 210 frames, and the upper bound allows one more.
    fade(1, 0.5f).OnComplete([&] { fade(0, 3).OnComplete([&] { nextWaveFrame = Time::frameCount(); }); });
    h.world.StepFrames(300);
    EXPECT_GE(nextWaveFrame, 210);
    EXPECT_LE(nextWaveFrame, 211);
    EXPECT_EQ(alpha, 0);
}

TEST(TweenSequence, NestedTweensPlayOnTheSequenceClockAndEndWithIt) {
    Testing::Harness h;
    Time::timeScale = 0;
    Value x;
    Tween inner = x.To(1, 0.5f);  // scaled on its own, but nested in an unscaled sequence
    Sequence s = Sequence::Create().Append(inner).SetUnscaledTime(true);
    EXPECT_TRUE(inner.IsNested());
    // Without effect here: the value still reaches 1 below, so killing the nested handle must not
    // take it out of its sequence.
    inner.Kill();  // a nested tween is controlled through its sequence only
    h.world.StepFrames(30);
    // At time scale 0 the inner tween would stand still by its own clock, so reaching 1 proves
    // that it follows the sequence's unscaled one.
    EXPECT_FLOAT_EQ(x.v, 1);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(inner.IsActive());
    Time::timeScale = 1;
}
