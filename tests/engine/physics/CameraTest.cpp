// Camera rays through screen points and world-to-screen projection
// (pixels, origin bottom-left, aspect from the screen size).
#include <gtest/gtest.h>

#include <random>

#include "Harness.h"
#include "engine/core/Layers.h"
#include "engine/core/Screen.h"
#include "engine/physics/Camera.h"
#include "engine/physics/Physics.h"

using namespace Engine;

namespace {
// Each test gets a fresh world with one camera at (0, 20, -18), pitched 50 degrees down, so its
// centre ray falls from height 20 towards the ground near the origin. The tests count on the 720
// by 1280 screen and the 60 degree field of view set here.
class CameraTest : public ::testing::Test {
protected:
    Testing::Harness h;
    Camera* cam = nullptr;
    CameraTest() {
        Screen::SetResolution(720, 1280);
        h.world.CreateScene("Cam");
        SceneObject* o = h.world.CreateObject("Main Camera");
        o->tag = "MainCamera";
        o->transform().localPosition = {0, 20, -18};
        o->transform().localRotation = EulerDegrees({50, 0, 0});
        cam = o->AddComponent<Camera>();
        cam->fieldOfView = 60;
    }
    // The screen size is global state, so it is put back here for tests that run afterwards.
    ~CameraTest() override { Screen::Reset(); }
};
}  // namespace

TEST_F(CameraTest, TheScreenCentreLooksAlongForwardFromTheNearPlane) {
    const Ray r = cam->RayThroughScreenPoint(Vector2(360, 640));
    const Vector3 f = cam->transform().forward();
    EXPECT_NEAR(glm::dot(r.direction, f), 1.0f, 1e-5f);
    // For the centre ray alone the depth to the near plane equals the straight distance to the
    // camera, so a plain length can be compared.
    EXPECT_NEAR(glm::length(r.origin - cam->transform().position()), cam->nearClipPlane, 1e-5f);
}

TEST_F(CameraTest, ScreenOriginIsBottomLeftAndTheAspectFollowsTheScreen) {
    EXPECT_NEAR(cam->aspect(), 720.0f / 1280.0f, 1e-6f);
    const Ray bl = cam->RayThroughScreenPoint(Vector2(0, 0));
    // The inverse rotation brings the direction into camera space, where forward is +z, right is
    // +x and up is +y, whatever the camera's pitch.
    const Vector3 local = glm::inverse(cam->transform().rotation()) * bl.direction;
    EXPECT_LT(local.x, 0);  // left
    EXPECT_LT(local.y, 0);  // bottom
    // Top edge of the screen is half the vertical field of view above forward.
    const Vector3 top = glm::inverse(cam->transform().rotation()) * cam->RayThroughScreenPoint(Vector2(360, 1280)).direction;
    EXPECT_NEAR(glm::degrees(std::atan2(top.y, top.z)), 30.0f, 1e-3f);
    const Vector3 right = glm::inverse(cam->transform().rotation()) * cam->RayThroughScreenPoint(Vector2(720, 640)).direction;
    // The horizontal slope is the vertical one times the aspect: tan 30 is 0.577, times 0.5625
    // gives about 0.325.
    EXPECT_NEAR(right.x / right.z, std::tan(glm::radians(30.0f)) * 720.0f / 1280.0f, 1e-5f);
    Screen::SetResolution(1280, 720);
    EXPECT_NEAR(cam->aspect(), 1280.0f / 720.0f, 1e-6f);
}

TEST_F(CameraTest, WorldToScreenInvertsScreenRaysAndMatchesTheProjectionMatrix) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> px(0, 720), py(0, 1280), depth(1, 80);
    // World points are column vectors, so the camera matrix applies first and the projection
    // second.
    const Matrix4 vp = cam->ProjectionMatrix() * cam->WorldToCameraMatrix();
    for (int i = 0; i < 200; ++i) {
        const Vector2 s(px(rng), py(rng));
        const Ray r = cam->RayThroughScreenPoint(s);
        const Vector3 world = r.GetPoint(depth(rng));
        const Vector3 back = cam->ScreenPointOf(world);
        EXPECT_NEAR(back.x, s.x, 2e-3f);
        EXPECT_NEAR(back.y, s.y, 2e-3f);
        // The z of a screen point is a depth, and ScreenToWorldPoint needs it below to get back to
        // the same world point.
        EXPECT_GT(back.z, cam->nearClipPlane);
        const Vector3 again = cam->ScreenToWorldPoint(back);
        EXPECT_NEAR(glm::length(again - world), 0.0f, 2e-3f);
        const Vector4 clip = vp * Vector4(world, 1);
        // Dividing by w gives -1 to 1 across the screen; adding 1 and halving maps that to 0 to
        // 720, so 0 lands on pixel 360.
        EXPECT_NEAR((clip.x / clip.w + 1) * 0.5f * 720, s.x, 2e-2f);
        EXPECT_NEAR((clip.y / clip.w + 1) * 0.5f * 1280, s.y, 2e-2f);
    }
}

TEST_F(CameraTest, MainIsTheTaggedCameraElseTheFirstEnabled) {
    SceneObject* other = h.world.CreateObject("Other");
    Camera* second = other->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    cam->gameObject()->tag = "Untagged";
    EXPECT_EQ(Camera::main(), cam);  // first enabled
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    other->tag = "MainCamera";
    cam->SetEnabled(true);
    // The tag outranks creation order: the older camera is enabled again but untagged, so it
    // loses.
    EXPECT_EQ(Camera::main(), second);
    second->SetEnabled(false);
    cam->SetEnabled(false);
    // A tag does not help a disabled camera.
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, ATapOnTheScreenFindsThePlacementAreaUnderIt) {
    SceneObject* area = h.world.CreateObject("PlacementArea");
    area->layer = Layers::NameToLayer("PlacementArea");
    area->transform().localPosition = {2, 0, -4};
    auto* box = area->AddComponent<BoxCollider>();
    box->size = {4, 0.1f, 4};
    box->isTrigger = true;
    // The point lies on the top face of the box (y from -0.05 to 0.05), so the ray coming down
    // through its pixel must enter the box right there.
    const Vector3 onScreen = cam->ScreenPointOf({2.5f, 0.05f, -3.5f});
    RayHit hit;
    ASSERT_TRUE(Physics::Raycast(cam->RayThroughScreenPoint(onScreen), hit, Physics::kInfinity,
                                 Layers::MaskOfNames({"PlacementArea"})));
    EXPECT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.point.x, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, -3.5f, 1e-3f);
}
