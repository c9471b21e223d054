// A fallen castle falls before the end screen: its body sinks in dust and
// debris within the second before the victory or defeat screen, the camera
// shakes and is given back its exact place, and with reduced shake it stays still.
#include <gtest/gtest.h>

#include "TapBattleScreens.h"
#include "engine/physics/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "game/effects/CastleFall.h"
#include "game/placeables/Building.h"
#include "game/ui/settings/GameSettings.h"

namespace {

using Corvalis::Scripts::Controllers::CastleFall;

class CastleFalls : public Testing::TapBattleScreens {
protected:
    Engine::SceneObject& Object(const char* path) {
        Engine::SceneObject* o = h.world.Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // A path that is not found counts as not shown, so the check does not fail by itself when the
    // object is absent.
    bool Shown(const char* path) {
        Engine::SceneObject* o = h.world.Find(path);
        return o && o->activeInTree();
    }
};

TEST_F(CastleFalls, TheCastleSinksInDustAndDebrisTheCameraShakesUnlessReducedThenTheEndScreenComes) {
    struct Case {
        const char* castle;
        const char* standing;  // the other castle, which must not move
        const char* endScreen;
        bool reducedShake;
    };
    // The third case repeats the first with only the shake setting changed, so a difference in
    // camera movement comes from that setting.
    for (const Case& c : {Case{"Castles/Opponent", "Castles/Player", "HUD/Battle/Victory", false},
                          Case{"Castles/Player", "Castles/Opponent", "HUD/Battle/Defeat", false},
                          Case{"Castles/Opponent", "Castles/Player", "HUD/Battle/Victory", true}}) {
        SCOPED_TRACE(std::string(c.castle) + (c.reducedShake ? ", reduced shake" : ""));
        Corvalis::Scripts::UI::GameSettings::SetReducedShake(c.reducedShake);  // the settings panel's toggle
        // The battle is loaded anew for each case, so the objects and their rest positions are
        // looked up after it and not kept from the pass before.
        LoadTapBattle();
        Engine::SceneObject& body = Object((std::string(c.castle) + "/Body").c_str());
        Engine::SceneObject& otherBody = Object((std::string(c.standing) + "/Body").c_str());
        Engine::Transform& camera = Engine::Camera::main()->gameObject()->transform();
        // The rest positions are copied by value, while the transforms are references that go on
        // moving.
        const Engine::Vector3 cameraRest = camera.localPosition;
        const Engine::Vector3 bodyRest = body.transform().localPosition;
        const Engine::Vector3 otherRest = otherBody.transform().localPosition;

        // The damage is far larger than a castle should withstand, so a single blow fells it.
        Object(c.castle).Get<Corvalis::Scripts::Placeables::Building>()->SufferDamage(1e12);
        float cameraMoved = 0;
        for (int frame = 0; frame < 30; ++frame) {  // half a second
            h.world.Step();
            // The largest offset over all frames is kept, since a shaking camera may pass close to
            // its rest position in any single frame.
            cameraMoved = std::max(cameraMoved, glm::length(camera.localPosition - cameraRest));
        }
        auto* fall = Object(c.castle).Get<CastleFall>();
        ASSERT_NE(fall, nullptr);
        EXPECT_TRUE(fall->IsFalling());
        EXPECT_LT(body.transform().localPosition.y, bodyRest.y - 0.5f) << "sinking";
        EXPECT_GT(Object((std::string(c.castle) + "/FallDust").c_str()).Get<Engine::ParticleSystem>()->particleCount(), 0);
        EXPECT_GT(Object((std::string(c.castle) + "/FallDebris").c_str()).Get<Engine::ParticleSystem>()->particleCount(), 0);
        if (c.reducedShake) EXPECT_EQ(cameraMoved, 0.0f) << "reduced shake keeps the camera still";
        else EXPECT_GT(cameraMoved, 0.05f) << "the camera shook";
        EXPECT_FALSE(Shown(c.endScreen)) << "the fall comes first";

        // With the half second above this makes 1.1 seconds since the blow, just past the one
        // second that the fall takes before the end screen.
        h.world.StepSeconds(0.6);
        EXPECT_TRUE(fall->HasFallen());
        EXPECT_TRUE(Shown(c.endScreen));
        EXPECT_LE(body.transform().localPosition.y, bodyRest.y - 4.0f) << "gone into the ground";
        // The comparison is exact, so the shake has to restore the saved position. Taking float
        // offsets off again could leave a small rest and fail here.
        EXPECT_EQ(camera.localPosition, cameraRest) << "the shake gives back exactly what it took";
        EXPECT_EQ(otherBody.transform().localPosition, otherRest) << "the other castle stands";
        // The standing castle carries the component too, so its presence alone does not mean a
        // fall.
        EXPECT_FALSE(Object(c.standing).Get<CastleFall>()->IsFalling());
    }
    ExpectNoErrors();
}

}  // namespace
