/*
 * Checks how scripted input and SDL events become the buttons, pointer position and touches a
 * component reads during a frame. Both sources are queued first and take effect in the next Step,
 * after which the results hold until the step that follows. The first pointer doubles as mouse
 * button 0 and mouse position. Expected positions have their origin at the bottom left, while SDL
 * counts y from the top, and they assume the default 720 by 1280 screen.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "Harness.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"

using namespace Engine;

namespace {

// What a component would see in one frame.
struct Seen {
    bool down, held, up;
    Vector3 pos;
    int touches;
};

Seen Look() {
    return {Input::ButtonWentDown(0), Input::ButtonIsDown(0), Input::ButtonWentUp(0), Input::mousePosition(),
            Input::touchCount()};
}

SDL_Event MouseButton(bool down, int x, int y, uint8_t button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    // Marks the event as coming from a real mouse; one test overwrites it with SDL's touch mouse
    // id.
    e.button.which = 0;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, with y growing downwards.
SDL_Event Finger(uint32_t type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

}  // namespace

TEST(Input, ScriptedPressMoveReleaseOneFramePerStep) {
    Testing::Harness h;
    auto& in = InputSystem::Get();
    // The three calls are only queued here, one frame each; the steps below play them in turn.
    in.PressAt({100, 200});
    in.MoveTo({150, 260});
    in.Release();

    h.world.Step();
    Seen s = Look();
    EXPECT_TRUE(s.down);
    EXPECT_TRUE(s.held);
    EXPECT_FALSE(s.up);
    EXPECT_EQ(s.pos, Vector3(100, 200, 0));
    ASSERT_EQ(s.touches, 1);
    EXPECT_EQ(Input::GetTouch(0).state, TouchState::Pressed);

    h.world.Step();
    s = Look();
    EXPECT_FALSE(s.down);
    EXPECT_TRUE(s.held);
    EXPECT_EQ(s.pos, Vector3(150, 260, 0));
    EXPECT_EQ(Input::GetTouch(0).state, TouchState::Moved);
    // The movement since the last frame: 150 - 100 and 260 - 200.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(50, 60));
    EXPECT_EQ(Input::mouseDelta(), Vector2(50, 60));

    h.world.Step();
    s = Look();
    EXPECT_FALSE(s.held);
    EXPECT_TRUE(s.up);
    // A lifted touch stays in the list for this one frame, so a component can see the release; the
    // next step removes it.
    EXPECT_EQ(Input::GetTouch(0).state, TouchState::Lifted);

    h.world.Step();
    s = Look();
    EXPECT_FALSE(s.up);
    EXPECT_EQ(s.touches, 0);
    EXPECT_EQ(s.pos, Vector3(150, 260, 0));  // the pointer stays where it was lifted
    EXPECT_FALSE(in.ScriptPending());
}

TEST(Input, HeldStillIsStationary) {
    Testing::Harness h;
    auto& in = InputSystem::Get();
    in.PressAt({10, 10});
    in.Wait(3);
    in.Release();
    // Plays the press and two of the three waiting frames. Two more steps play the last wait and
    // then the release.
    h.world.StepFrames(3);
    EXPECT_TRUE(Input::ButtonIsDown(0));
    EXPECT_EQ(Input::GetTouch(0).state, TouchState::Held);
    h.world.StepFrames(2);
    EXPECT_TRUE(Input::ButtonWentUp(0));
}

TEST(Input, SwipeTakesPressMovesAndRelease) {
    Testing::Harness h;
    auto& in = InputSystem::Get();
    in.Swipe({100, 100}, {100, 300}, 4);
    // One frame for the press, four for the moves and one for the release.
    EXPECT_EQ(in.ScriptFramesLeft(), 6u);
    std::vector<float> ys;
    int downs = 0, ups = 0;
    // Runs one step more than the script has, to show that the pointer then stays where it was.
    for (int i = 0; i < 7; ++i) {
        h.world.Step();
        ys.push_back(Input::mousePosition().y);
        downs += Input::ButtonWentDown(0);
        ups += Input::ButtonWentUp(0);
    }
    // The 200 units are split over four moves, 50 each: 150, 200, 250, 300. The release and the
    // idle frame repeat 300.
    EXPECT_EQ(ys, (std::vector<float>{100, 150, 200, 250, 300, 300, 300}));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
}

TEST(Input, MouseIsATouchPointerWithOriginBottomLeft) {
    Testing::Harness h;
    auto& in = InputSystem::Get();
    in.HandleSdlEvent(MouseButton(true, 10, 0));  // top-left pixel of the window
    h.world.Step();
    EXPECT_TRUE(Input::ButtonWentDown(0));
    // The y axis is flipped: window row 0 becomes the full screen height.
    EXPECT_EQ(Input::mousePosition(), Vector3(10, Screen::height(), 0));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_TRUE(Input::mousePresent());
}

TEST(Input, AClickShorterThanAFrameIsDownThenUp) {
    Testing::Harness h;
    auto& in = InputSystem::Get();
    in.HandleSdlEvent(MouseButton(true, 5, 5));
    in.HandleSdlEvent(MouseButton(false, 5, 5));
    // Both events came before this step, but the release is held back a frame. Otherwise the click
    // would never be seen as held, and down and up would fall together.
    h.world.Step();
    EXPECT_TRUE(Input::ButtonWentDown(0));
    EXPECT_FALSE(Input::ButtonWentUp(0));
    h.world.Step();
    EXPECT_FALSE(Input::ButtonWentDown(0));
    EXPECT_TRUE(Input::ButtonWentUp(0));
}

TEST(Input, RightButtonIsNoPointer) {
    Testing::Harness h;
    auto& in = InputSystem::Get();
    in.HandleSdlEvent(MouseButton(true, 5, 5, SDL_BUTTON_RIGHT));
    h.world.Step();
    // The right button is reported as button 1 and makes no touch.
    EXPECT_TRUE(Input::ButtonWentDown(1));
    EXPECT_FALSE(Input::ButtonIsDown(0));
    EXPECT_EQ(Input::touchCount(), 0);
    in.HandleSdlEvent(MouseButton(false, 5, 5, SDL_BUTTON_RIGHT));
    h.world.Step();
    EXPECT_TRUE(Input::ButtonWentUp(1));
}

TEST(Input, FirstFingerIsThePrimaryPointer) {
    Testing::Harness h;
    auto& in = InputSystem::Get();
    in.HandleSdlEvent(Finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f));
    h.world.Step();
    EXPECT_TRUE(Input::ButtonWentDown(0));
    // x is 0.5 * 720 = 360, and y is (1 - 0.25) * 1280 = 960.
    EXPECT_EQ(Input::mousePosition(), Vector3(360, 960, 0));

    in.HandleSdlEvent(Finger(SDL_FINGERDOWN, 78, 0.1f, 0.9f));
    in.HandleSdlEvent(Finger(SDL_FINGERMOTION, 78, 0.2f, 0.9f));
    h.world.Step();
    EXPECT_FALSE(Input::ButtonWentDown(0));  // a second finger is only a touch
    ASSERT_EQ(Input::touchCount(), 2);
    // The id is the lowest free number, not SDL's own 78.
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    // The finger went down and moved within one frame; the press wins, so a component does not
    // miss it.
    EXPECT_EQ(Input::GetTouch(1).state, TouchState::Pressed);
    EXPECT_EQ(Input::mousePosition(), Vector3(360, 960, 0));

    in.HandleSdlEvent(Finger(SDL_FINGERUP, 77, 0.5f, 0.25f));
    h.world.Step();
    EXPECT_TRUE(Input::ButtonWentUp(0));
    EXPECT_EQ(Input::GetTouch(0).state, TouchState::Lifted);
    EXPECT_EQ(Input::GetTouch(1).state, TouchState::Held);

    // Drops the lifted touch and frees id 0, leaving the second finger alone in the list.
    h.world.Step();
    EXPECT_FALSE(Input::ButtonIsDown(0));  // the other finger does not take over
    EXPECT_EQ(Input::touchCount(), 1);
    in.HandleSdlEvent(Finger(SDL_FINGERDOWN, 79, 0.0f, 1.0f));
    h.world.Step();
    EXPECT_TRUE(Input::ButtonWentDown(0));  // a new finger while none leads does
    EXPECT_EQ(Input::mousePosition(), Vector3(0, 0, 0));
    // The older finger is now first in the list, so the new one sits at index 1 although its id is
    // 0. Index and id are not the same thing.
    EXPECT_EQ(Input::GetTouch(1).fingerId, 0);  // lowest free id again
}

TEST(Input, MouseCopiesOfTouchesAreIgnored) {
    Testing::Harness h;
    auto& in = InputSystem::Get();
    SDL_Event copy = MouseButton(true, 1, 1);
    // SDL can send a mouse event for a touch as well, marked with this id. Taking both would count
    // one finger twice.
    copy.button.which = SDL_TOUCH_MOUSEID;
    in.HandleSdlEvent(copy);
    h.world.Step();
    EXPECT_FALSE(Input::ButtonWentDown(0));
}

TEST(Input, FocusLossCancelsEveryPointer) {
    Testing::Harness h;
    auto& in = InputSystem::Get();
    in.HandleSdlEvent(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    h.world.Step();
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    in.HandleSdlEvent(focus);
    h.world.Step();
    // Lost tells a cancelled touch from a lifted one, yet the button still reports its release, so
    // a component waiting for it is not left hanging.
    EXPECT_EQ(Input::GetTouch(0).state, TouchState::Lost);
    EXPECT_TRUE(Input::ButtonWentUp(0));
    h.world.Step();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST(Input, MultiTouchScriptFrames) {
    Testing::Harness h;
    auto& in = InputSystem::Get();
    PointerEvent a{PointerEventKind::Down, 0, false, 0, {10, 10}};
    PointerEvent b{PointerEventKind::Down, 1, false, 0, {20, 20}};
    // Puts both presses into a single frame, where two separate calls would take two.
    in.QueueFrame({a, b});
    in.Release(1);
    h.world.Step();
    EXPECT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::mousePosition(), Vector3(10, 10, 0));
    h.world.Step();
    EXPECT_EQ(Input::GetTouch(1).state, TouchState::Lifted);
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(20, 20));
    EXPECT_TRUE(Input::ButtonIsDown(0));
    // Pointer 0 is still down with no release in the script, so clearing the script has to let it
    // go; the next step reports that.
    in.ClearScript();
    h.world.Step();
    EXPECT_TRUE(Input::ButtonWentUp(0));
}

TEST(Screen, DefaultsToPortraitAndResizes) {
    // The screen size is static and outlives a test, so it is reset both before and after.
    Screen::Reset();
    EXPECT_EQ(Screen::width(), 720);
    EXPECT_EQ(Screen::height(), 1280);
    Screen::SetResolution(1080, 1920);
    EXPECT_EQ(Screen::safeArea().width, 1080);
    // 1079 is the last column of a screen 1080 wide.
    EXPECT_TRUE(Screen::safeArea().Contains(1079, 0));
    Screen::Reset();
    EXPECT_EQ(Screen::height(), 1280);
}
