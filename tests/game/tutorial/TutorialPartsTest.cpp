// The tutorial's small parts: a lesson's three phases, the finger's press
// and release on unscaled time, and the hint label.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/Text.h"
#include "game/tutorial/TutorialFinger.h"
#include "game/tutorial/TutorialHintText.h"
#include "game/tutorial/TutorialState.h"

namespace Corvalis::Scripts::Managers {
struct TutorialFingerAuthoring {
    static void SetImage(TutorialFinger& f, Engine::UIRect* image) { f._imageRect = image; }
};
}  // namespace Corvalis::Scripts::Managers
namespace Corvalis::Scripts::Tutorial {
struct TutorialHintTextAuthoring {
    static void SetLabel(TutorialHintText& t, Engine::Text* label) { t._mainText = label; }
};
}  // namespace Corvalis::Scripts::Tutorial

namespace {

using namespace Corvalis::Scripts;
using Tutorial::TutorialState;
using Tutorial::TutorialStateType;

TEST(TutorialState, GoesFromStartThroughExecutionToEndOnceAndThenDropsItsListeners) {
    TutorialState lesson;
    std::vector<std::string> heard;
    const auto listen = [&](Utils::CustomAction<>& e, const char* name) {
        e.AddListener(nullptr, [&heard, name] { heard.emplace_back(name); });
    };
    listen(lesson.OnStart, "start");
    listen(lesson.OnExecution, "execution");
    listen(lesson.OnEnd, "end");
    EXPECT_EQ(lesson.CurrentState(), TutorialStateType::Start);

    lesson.Start();
    TutorialState::Next(lesson);
    EXPECT_EQ(lesson.CurrentState(), TutorialStateType::Execution);
    // Back to waiting while teaching: the listeners are still there.
    lesson.Start();
    TutorialState::Next(lesson);
    TutorialState::Next(lesson);
    EXPECT_EQ(lesson.CurrentState(), TutorialStateType::End);
    EXPECT_EQ(heard, (std::vector<std::string>{"start", "execution", "start", "execution", "end"}));

    // Ended: nothing moves it on, and its events have nobody left to call.
    TutorialState::Next(lesson);
    lesson.Start();
    lesson.Execution();
    EXPECT_EQ(heard.size(), 5u);
    EXPECT_EQ(lesson.OnStart.Count() + lesson.OnExecution.Count() + lesson.OnEnd.Count(), 0u);
}

// A finger on its own canvas with a hand image, built as the tutorial scene authors it.
class Finger : public ::testing::Test {
protected:
    Testing::Harness h;
    Managers::TutorialFinger* finger = nullptr;
    Engine::UIRect* image = nullptr;

    void SetUp() override {
        h.world.CreateScene("Finger");
        Engine::SceneObject* root = h.world.CreateObject("Overlay");
        root->AddComponent<Engine::UIRect>();
        root->AddComponent<Engine::Canvas>();
        Engine::SceneObject* f = h.world.CreateObject("Finger", &root->transform());
        f->SetActiveFlag(false);  // authored before its creation step, as content is
        f->AddComponent<Engine::UIRect>();
        f->AddComponent<Engine::Canvas>();
        Engine::SceneObject* picture = h.world.CreateObject("Image", &f->transform());
        image = picture->AddComponent<Engine::UIRect>();
        picture->AddComponent<Engine::Image>();
        image->anchorOffset = {40, -70};
        picture->transform().localScale = Engine::Vector3(1.5f, 1.5f, 1);
        picture->transform().SetLocalEulerAngles({0, 0, -30});
        finger = f->AddComponent<Managers::TutorialFinger>();
        Managers::TutorialFingerAuthoring::SetImage(*finger, image);
        f->SetActiveFlag(true);
    }
    void TearDown() override { Engine::Time::timeScale = 1; }
    // Frames of 1/60 s: they pass whatever the time scale.
    float Scale() const { return image->transform().localScale.x; }
};

TEST_F(Finger, PressAndReleasePlayOnUnscaledTimeAndAReleaseNeedsACompletedPress) {
    Engine::Time::timeScale = 0;  // the tutorial freezes the game while it points
    finger->ChangeImageScale(Engine::Vector3(1), 0);

    finger->Touch();
    h.world.Step();
    finger->ReleaseTouch();  // the press has not completed: ignored
    h.world.StepFrames(15);
    EXPECT_TRUE(finger->IsTouching());
    EXPECT_NEAR(Scale(), 0.9f, 1e-4f);
    finger->Touch();  // already pressed: ignored
    h.world.StepFrames(6);
    EXPECT_NEAR(Scale(), 0.9f, 1e-4f);

    finger->ReleaseTouch();
    h.world.StepFrames(9);
    EXPECT_FALSE(finger->IsTouching());
    EXPECT_NEAR(Scale(), 1.0f, 1e-4f);

    // A tap shrinks the image once and springs it back; a press meanwhile is ignored.
    finger->SingleTap();
    EXPECT_TRUE(finger->IsTouching());
    h.world.StepFrames(6);
    EXPECT_LT(Scale(), 1.0f);
    finger->Touch();
    h.world.StepFrames(9);
    EXPECT_FALSE(finger->IsTouching());
    EXPECT_NEAR(Scale(), 1.0f, 1e-4f);
    finger->ReleaseTouch();  // no press behind it
    h.world.StepFrames(18);
    EXPECT_NEAR(Scale(), 1.0f, 1e-4f);
}

TEST_F(Finger, ResetRestoresTheImageAsRecordedAtCreationEvenWithChangesStillRunning) {
    finger->ChangeImagePosition({90, -90, 0}, 0);
    finger->ChangeImageRotation({0, 0, 200}, 0);
    finger->ChangeImageScale(Engine::Vector3(1), 0);
    finger->ChangeImagePosition({-300, 300, 0}, 2);  // still moving when reset
    finger->ChangeImageRotation({0, 0, 90}, 2);
    finger->Touch();
    h.world.StepFrames(30);

    finger->ResetFingerImageRectTransform();
    h.world.StepFrames(60);
    EXPECT_EQ(image->anchorOffset, Engine::Vector2(40, -70));
    EXPECT_EQ(image->transform().localScale, Engine::Vector3(1.5f, 1.5f, 1));
    const Engine::Quaternion recorded = Engine::EulerDegrees({0, 0, 330});
    EXPECT_NEAR(std::abs(glm::dot(image->transform().localRotation, recorded)), 1.0f, 1e-5f);
}

TEST(TutorialHintText, ShowsItsTextAndMovesItsLabelByTheAnchoredPosition) {
    Testing::Harness h;
    Engine::Log::ResetErrorCount();
    h.world.CreateScene("Hint");
    Engine::SceneObject* root = h.world.CreateObject("Overlay");
    root->AddComponent<Engine::UIRect>();
    root->AddComponent<Engine::Canvas>();
    Engine::SceneObject* label = h.world.CreateObject("Hint", &root->transform());
    auto* rect = label->AddComponent<Engine::UIRect>();
    auto* text = label->AddComponent<Engine::Text>();
    auto* hint = label->AddComponent<Tutorial::TutorialHintText>();
    EXPECT_EQ(Engine::Log::ErrorCount(), 1) << "created without its label";
    Tutorial::TutorialHintTextAuthoring::SetLabel(*hint, text);
    hint->SetText("Merge two warriors.");
    hint->MoveTo({200, -400, 75});
    h.world.Step();
    EXPECT_EQ(text->text, "Merge two warriors.");
    EXPECT_EQ(rect->anchorOffset, Engine::Vector2(200, -400));
    EXPECT_EQ(label->transform().localPosition.z, 0.0f) << "z is not the label's to take";
}

}  // namespace
