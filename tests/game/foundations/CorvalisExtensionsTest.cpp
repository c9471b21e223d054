// Extension helpers: number texts, random picks and shuffles, the component
// lookup and scene-object utilities.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/physics/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/UITextures.h"
#include "game/foundations/CorvalisExtensions.h"
#include "support/Harness.h"

using Corvalis::Scripts::Utils::CorvalisExtensions;

namespace {

struct IntText {
    int64_t number;
    const char* text;
};

TEST(BigNumberText, IntegersFollowTheThresholdTable) {
    // Thresholds compare the signed value, so -5000000000 stays unshortened. Exactly 1000 gives
    // one decimal, 1001 to 9999 give two, and from 10000 on it is one again. The unit is chosen
    // before rounding: 999999 becomes 999.999 thousand and prints as 1000.0K, not 1.0M. The
    // largest value keeps seven significant digits, 9223372, and zeros fill the rest.
    const IntText cases[] = {
        {0, "0"},
        {999, "999"},
        {-20, "-20"},
        {-5'000'000'000, "-5000000000"},
        {1000, "1.0K"},
        {1001, "1.00K"},
        {1500, "1.50K"},
        {9999, "10.00K"},
        {10'000, "10.0K"},
        {25'000, "25.0K"},
        {10'150, "10.2K"},  // 10.15 as a display reads the single-precision quotient, half up
        {999'999, "1000.0K"},
        {1'000'000, "1.0M"},
        {3'450'000, "3.5M"},
        {999'999'999, "1000.0M"},
        {1'000'000'000, "1.0B"},
        {5'000'000'000, "5.0B"},
        {std::numeric_limits<int64_t>::max(), "9223372000.0B"},
    };
    for (const IntText& c : cases) EXPECT_EQ(CorvalisExtensions::ToBigNumberString(c.number), c.text) << c.number;
    // An int converts equally well to int64_t and to double, so with just those two overloads this
    // call would be ambiguous; the helper has to settle the choice itself.
    EXPECT_EQ(CorvalisExtensions::ToBigNumberString(1500), "1.50K") << "an int argument takes the integer table";
}

struct DoubleText {
    double number;
    const char* text;
};

TEST(BigNumberText, DoublesFollowTheTableWithTheirDefaultTextBelowAThousand) {
    // Below 1000 the text is the shortest one that reads back as the same double, hence the long
    // form of 0.1 + 0.2. Small and large magnitudes switch to an exponent: 0.0001 stays plain,
    // 0.00001 becomes 1E-05. Negative numbers never reach a threshold, so -5000 keeps its digits
    // and -1e20 its exponent.
    const DoubleText cases[] = {
        {12.5, "12.5"},
        {3, "3"},
        {999.5, "999.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-1e20, "-1E+20"},
        {-42.25, "-42.25"},
        {-5000, "-5000"},
        {999.99, "999.99"},
        {1000, "1.0K"},
        {1001, "1.00K"},
        {1500, "1.50K"},
        {9999, "10.00K"},
        {10'000, "10.0K"},
        {10'150, "10.2K"},
        {999'999, "1000.0K"},
        {1e6, "1.0M"},
        {999'999'999, "1000.0M"},
        {1e9, "1.0B"},
        {2.5e9, "2.5B"},
    };
    for (const DoubleText& c : cases) EXPECT_EQ(CorvalisExtensions::ToBigNumberString(c.number), c.text) << c.number;
}

TEST(SecondsText, OneDecimalRoundedHalfAwayFromZero) {
    // 1.25 is exact in binary, so it is a true tie, and rounding to even would give 1.2. 0.15 is
    // stored slightly below its decimal value, yet must give 0.2, so rounding the exact stored
    // value would fail here. 59.96 rounds up to 60.0 and stays in seconds.
    const DoubleText cases[] = {
        {0, "0.0s"}, {2.5, "2.5s"}, {1.25, "1.3s"}, {0.15, "0.2s"}, {0.04, "0.0s"}, {12, "12.0s"}, {59.96, "60.0s"},
    };
    for (const DoubleText& c : cases) EXPECT_EQ(CorvalisExtensions::AddSuffixString(c.number), c.text) << c.number;
}

TEST(CanvasGroups, DisableAfterEnableLeavesTheGroupInvisibleAndLettingTouchesThrough) {
    Engine::CanvasGroup group;
    // Starts from values that neither helper writes as a pair, so EnableGroup has to set both
    // fields itself rather than find them already right.
    group.alpha = 0.3f;
    group.interactable = false;
    CorvalisExtensions::EnableGroup(group);
    EXPECT_EQ(group.alpha, 1.0f);
    EXPECT_TRUE(group.interactable);
    EXPECT_TRUE(group.blocksPointer);
    CorvalisExtensions::DisableGroup(group);
    EXPECT_EQ(group.alpha, 0.0f);
    EXPECT_FALSE(group.interactable);
    EXPECT_FALSE(group.blocksPointer);
}

TEST(RandomPicks, ShufflingOneOrNoElementDrawsNothing) {
    std::vector<int> big(100);
    // Each element equals its index, so a pick shows directly which index was drawn.
    for (int i = 0; i < 100; ++i) big[static_cast<size_t>(i)] = i;
    CorvalisExtensions::Seed(11);
    const int firstDraw = CorvalisExtensions::GetRandomListElement(big);

    // The same seed replays the same sequence. Had either shuffle below used up a draw, the final
    // pick would come from a later position and normally differ from firstDraw.
    CorvalisExtensions::Seed(11);
    std::vector<int> one{42};
    std::vector<int> none;
    CorvalisExtensions::Shuffle(one);
    CorvalisExtensions::Shuffle(none);
    EXPECT_EQ(one, std::vector<int>{42});
    EXPECT_EQ(CorvalisExtensions::GetRandomListElement(big), firstDraw);
}

TEST(RandomPicks, ShuffleSwapsTheLastUnshuffledPlaceWithADrawFromThoseUpToIt) {
    // The draws the shuffle must make: k from [0, n) for n = 6 down to 2.
    CorvalisExtensions::Seed(21);
    std::vector<int> expected{0, 1, 2, 3, 4, 5};
    // The first round swaps place 5 with a draw from 0 to 5, the next place 4 with a draw from 0
    // to 4, and so on for five draws. The draw may name the last place itself, which leaves it
    // where it is; excluding that case would make some orders impossible.
    for (int n = 6; n > 1; --n)
        std::swap(expected[static_cast<size_t>(CorvalisExtensions::RandomIndex(n))], expected[static_cast<size_t>(n - 1)]);

    // Each run must start from the same seed, since continuing the sequence would give other draws
    // than those used for the expected order.
    CorvalisExtensions::Seed(21);
    std::vector<int> list{0, 1, 2, 3, 4, 5};
    CorvalisExtensions::Shuffle(list);
    EXPECT_EQ(list, expected);

    CorvalisExtensions::Seed(21);
    std::array<int, 6> array{0, 1, 2, 3, 4, 5};
    CorvalisExtensions::Shuffle(array);
    EXPECT_TRUE(std::equal(array.begin(), array.end(), expected.begin())) << "an array shuffles the same way";
}

TEST(RandomPicks, ShuffleMakesEveryOrderEquallyLikely) {
    CorvalisExtensions::Seed(3);
    std::map<std::array<int, 3>, int> seen;
    constexpr int kRounds = 60'000;
    // Three elements have 6 orders, so each is expected 10000 times, give or take 500. A shuffle
    // that drew from the whole list at each of three steps would have 27 equal outcomes, which 6
    // does not divide: some orders would come up about 8900 times and others about 11100.
    for (int i = 0; i < kRounds; ++i) {
        std::array<int, 3> a{0, 1, 2};
        CorvalisExtensions::Shuffle(a);
        ++seen[a];
    }
    // An order that never came up has no entry in the map, so the loop below would not notice it;
    // the size check does.
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen) EXPECT_NEAR(count, kRounds / 6, kRounds / 6 / 20) << order[0] << order[1] << order[2];
}

TEST(RandomPicks, ListElementsAreDrawnUniformly) {
    CorvalisExtensions::Seed(5);
    std::vector<char> list{'a', 'b', 'c', 'd'};
    std::map<char, int> seen;
    // Four elements over 40000 picks give about 10000 each, and the tolerance is 5 percent of
    // that. The fixed seed makes the counts repeat from run to run.
    for (int i = 0; i < 40'000; ++i) ++seen[CorvalisExtensions::GetRandomListElement(list)];
    ASSERT_EQ(seen.size(), 4u);
    for (const auto& [c, count] : seen) EXPECT_NEAR(count, 10'000, 500) << c;
}

TEST(RandomPicks, ThePointInBoundsComesFromTheGlobalSourceWithTheEndsIncluded) {
    Engine::Random::Seed(9);
    // The two corners agree in y, which makes the box flat on that axis while x spans -1 to 1 and
    // z spans 2 to 3.
    const Engine::Bounds box{{-1, 0, 2}, {1, 0, 3}};
    // Each starts at the opposite end of the x range, so the points drawn move it outward.
    float minX = 1, maxX = -1;
    for (int i = 0; i < 2000; ++i) {
        const Engine::Vector3 p = CorvalisExtensions::GetRandomPointInBounds(box);
        ASSERT_TRUE(box.Contains(p)) << p.x << "," << p.y << "," << p.z;
        EXPECT_EQ(p.y, 0.0f) << "a flat axis gives its one value";
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    // The outer 0.01 of a span of 2 is one part in 200, so about 10 of the 2000 points should fall
    // that close to each end.
    EXPECT_LT(minX, -0.99f);
    EXPECT_GT(maxX, 0.99f);
    // The list generator is separate: reseeding the global source repeats the points.
    Engine::Random::Seed(9);
    const Engine::Vector3 a = CorvalisExtensions::GetRandomPointInBounds(box);
    // Seeding the list generator in between must have no effect on the points; the global seed
    // alone decides them.
    CorvalisExtensions::Seed(1);
    Engine::Random::Seed(9);
    EXPECT_EQ(CorvalisExtensions::GetRandomPointInBounds(box), a);
}

TEST(RandomPicks, GlobalIntegerRangesExcludeTheirMaximum) {
    Engine::Random::Seed(2);
    std::map<int, int> seen;
    // The range -1 to 2 can yield -1, 0 and 1, which makes three keys and no entry for 2.
    for (int i = 0; i < 3000; ++i) ++seen[Engine::Random::Range(-1, 2)];
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen.count(2), 0u);
    // With equal ends there is nothing to exclude from, and the result is that value itself.
    EXPECT_EQ(Engine::Random::Range(4, 4), 4);
}

TEST(Collections, ClearEmptiesEveryElementAndKeepsTheLength) {
    int x = 1;
    std::array<int*, 3> hits{&x, &x, nullptr};
    CorvalisExtensions::Clear(hits);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // template and the braces.
    EXPECT_EQ(hits, (std::array<int*, 3>{nullptr, nullptr, nullptr}));
}

enum class Side { Player = 0, Opponent = 1, None = 2 };

TEST(Collections, ParseEnumIgnoresLetterCase) {
    // Parsing looks names up in this registered table, so the registration has to come before the
    // first ParseEnum.
    Engine::RegisterEnumNames<Side>({{"Player", Side::Player}, {"Opponent", Side::Opponent}, {"None", Side::None}});
    EXPECT_EQ(CorvalisExtensions::ParseEnum<Side>("opponent"), Side::Opponent);
    EXPECT_EQ(CorvalisExtensions::ParseEnum<Side>("PLAYER"), Side::Player);
    // The whole text must match a name; a longer word that merely begins with one gives no value.
    // Nor does the empty text fall back to the enumerator with value 0.
    EXPECT_EQ(CorvalisExtensions::ParseEnum<Side>("Opponents"), std::nullopt);
    EXPECT_EQ(CorvalisExtensions::ParseEnum<Side>(""), std::nullopt);
}

class Marker final : public Engine::Behaviour<Marker> {
public:
    int id = 0;
};
// Placed ahead of the markers on an object, so the lookup has to pass over a component of another
// type.
class Other final : public Engine::Behaviour<Other> {};

class SceneObjects : public ::testing::Test {
protected:
    void SetUp() override { h.world.CreateScene("Test"); }
    Testing::Harness h;
};

TEST_F(SceneObjects, GetComponentNoAllocFindsTheFirstAndLeavesTheScratchListEmpty) {
    Engine::SceneObject* a = h.world.CreateObject("A");
    a->AddComponent<Other>();
    a->AddComponent<Marker>()->id = 1;
    a->AddComponent<Marker>()->id = 2;
    Engine::SceneObject* b = h.world.CreateObject("B");
    b->AddComponent<Marker>()->id = 3;
    Engine::SceneObject* bare = h.world.CreateObject("Bare");

    EXPECT_EQ(CorvalisExtensions::GetComponentNoAlloc<Marker>(bare), nullptr);
    // The scratch list is shared between calls and must be empty after a miss as well as after a
    // hit. A leftover from object A would otherwise be returned for object B, giving id 1 where 3
    // is expected.
    EXPECT_EQ(CorvalisExtensions::ComponentCacheSize(), 0u);
    EXPECT_EQ(CorvalisExtensions::GetComponentNoAlloc<Marker>(a)->id, 1);
    EXPECT_EQ(CorvalisExtensions::GetComponentNoAlloc<Marker>(b)->id, 3);
    EXPECT_EQ(CorvalisExtensions::ComponentCacheSize(), 0u);
    EXPECT_EQ(CorvalisExtensions::GetComponentNoAlloc<Marker>(nullptr), nullptr);
}

TEST_F(SceneObjects, SetLayerRecursivelyReachesGrandchildren) {
    Engine::SceneObject* root = h.world.CreateObject("Root");
    Engine::SceneObject* child = h.world.CreateObject("Child", &root->transform());
    Engine::SceneObject* grandchild = h.world.CreateObject("Grandchild", &child->transform());
    Engine::SceneObject* outsider = h.world.CreateObject("Outsider");
    CorvalisExtensions::SetLayerRecursively(root, 12);
    EXPECT_EQ(root->layer, 12);
    EXPECT_EQ(child->layer, 12);
    EXPECT_EQ(grandchild->layer, 12);
    // An object outside the hierarchy keeps the layer it was created with.
    EXPECT_EQ(outsider->layer, 0);
    CorvalisExtensions::SetLayerRecursively(nullptr, 3);  // nothing happens
}

TEST_F(SceneObjects, DestroyAllChildrenRemovesThemAtTheEndOfTheFrame) {
    Engine::SceneObject* root = h.world.CreateObject("Root");
    Engine::SceneObject* child = h.world.CreateObject("Child", &root->transform());
    h.world.CreateObject("Grandchild", &child->transform());
    h.world.CreateObject("Second", &root->transform());
    CorvalisExtensions::DestroyAllChildren(root->transform());
    // Child and Second are still attached, since destruction waits for the end of the frame. Code
    // that walks the children in the same frame still meets them.
    EXPECT_EQ(root->transform().childCount(), 2);
    h.world.Step();
    EXPECT_EQ(root->transform().childCount(), 0);
    EXPECT_NE(h.world.Find("Root"), nullptr);
}

TEST_F(SceneObjects, SmallUtilities) {
    const Engine::Vector3 p{1, 2, 3};
    // Equal points are at distance 0, which passes a threshold of 0 only because the comparison
    // includes it.
    EXPECT_TRUE(CorvalisExtensions::IsEqual(p, p, 0));
    // The distance is the square root of 0 + 9 + 16, exactly 5.
    EXPECT_TRUE(CorvalisExtensions::IsEqual({0, 0, 0}, {0, 3, 4}, 5)) << "the threshold is included";
    EXPECT_FALSE(CorvalisExtensions::IsEqual({0, 0, 0}, {0, 3, 4}, 4.99f));

    Engine::SceneObject* o = h.world.CreateObject("Knight");
    CorvalisExtensions::Rename(*o, "Paladin");
    EXPECT_EQ(o->name, "Paladin");

    // This fixture does not restore the build flag, so the test saves it and puts it back itself;
    // other tests share it.
    const bool wasDev = Engine::Platform::IsDevelopmentBuild();
    Engine::Platform::SetDevelopmentBuild(true);
    CorvalisExtensions::PrintName(*o);
    Engine::Platform::SetDevelopmentBuild(wasDev);
    // PrintName writes through the Track channel: this is the end of that channel's header
    // followed by the object's current name.
    EXPECT_TRUE(h.log.Contains("<b>Track: </b></color>Paladin"));
}

TEST_F(SceneObjects, APositionOnScreenIsWhereTheCameraSeesTheRectangle) {
    Engine::Screen::SetResolution(720, 1280);
    auto* camera = h.world.CreateObject("Camera")->AddComponent<Engine::Camera>();
    Engine::SceneObject* label = h.world.CreateObject("Label");
    auto* rect = label->AddComponent<Engine::UIRect>();
    // Straight ahead of the camera, so the point lands in the middle of a 720 by 1280 screen, at
    // 360, 640.
    label->transform().SetPosition({0, 0, 10});
    const Engine::Vector2 centre = CorvalisExtensions::GetPositionOnScreen(*rect, *camera);
    EXPECT_NEAR(centre.x, 360, 0.01);
    EXPECT_NEAR(centre.y, 640, 0.01);
    label->transform().SetPosition({0, 1, 10});
    EXPECT_GT(CorvalisExtensions::GetPositionOnScreen(*rect, *camera).y, 641) << "up in the world is up on the screen";
    // The resolution is shared state and would otherwise carry over into later tests.
    Engine::Screen::Reset();
}

}  // namespace

namespace {

TEST_F(SceneObjects, SetTextureShowsTheWholeTextureCentredAtAHundredPixelsAUnit) {
    // Width and height differ so that swapping them would show.
    Engine::UITexture& texture = Engine::UITextures::Create("portrait", 64, 32);
    Engine::SceneObject* o = h.world.CreateObject("Portrait");
    auto* image = o->AddComponent<Engine::Image>();
    // A sprite chosen by name is already in place, so SetTexture has to take precedence over it.
    image->sprite = "Coin";
    CorvalisExtensions::SetTexture(*image, texture, true);
    const Engine::SpriteInfo& s = image->spriteInfo();
    EXPECT_EQ(s.texture, texture.id);
    EXPECT_EQ(Engine::Sprites::TextureOf(s), texture.id);
    EXPECT_EQ(s.width, 64);
    EXPECT_EQ(s.height, 32);
    EXPECT_EQ(s.uvMin, Engine::Vector2(0, 0));
    EXPECT_EQ(s.uvMax, Engine::Vector2(1, 1));
    EXPECT_EQ(s.pivot, Engine::Vector2(0.5f, 0.5f));
    // At this scale the 64 by 32 texture measures 0.64 by 0.32 world units.
    EXPECT_FLOAT_EQ(s.pixelsPerUnit, 100);
    EXPECT_TRUE(image->preserveAspect);
    // A second call with the same texture must also clear the flag, not just be able to set it.
    CorvalisExtensions::SetTexture(*image, texture, false);
    EXPECT_FALSE(image->preserveAspect);
}

TEST_F(SceneObjects, SetMaterialInstanceSharesTheFirstRenderersOwnCopyWithEveryRenderer) {
    Engine::SceneObject* a = h.world.CreateObject("A");
    Engine::SceneObject* b = h.world.CreateObject("B");
    auto* first = a->AddComponent<Engine::MeshRenderer>();
    auto* second = b->AddComponent<Engine::MeshRenderer>();
    Engine::SceneObject* other = h.world.CreateObject("Other");
    auto* untouched = other->AddComponent<Engine::MeshRenderer>();
    // Remembered before the call, because the helper replaces the first renderer's material.
    const Engine::Material* before = first->sharedMaterial();

    std::array<Engine::MeshRenderer*, 2> renderers{first, second};
    Engine::Material* instance = CorvalisExtensions::SetMaterialInstance(renderers);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, before) << "a private copy, not the material it had";
    EXPECT_EQ(first->sharedMaterial(), instance);
    EXPECT_EQ(second->sharedMaterial(), instance);
    // Both renderers hold the same material object, so a colour set once through the returned
    // pointer appears on each. The third renderer must keep its own colour, or the change would
    // have reached a material shared beyond the two.
    instance->SetColor("_FresnelColor", {1, 0, 0, 1});
    EXPECT_EQ(second->sharedMaterial()->GetColor("_FresnelColor"), Engine::Color(1, 0, 0, 1));
    EXPECT_NE(untouched->sharedMaterial()->GetColor("_FresnelColor"), Engine::Color(1, 0, 0, 1));
}

}  // namespace
