// The game's event names are the engine's event (tests/engine/core/EventTest.cpp
// checks its rules): `CustomAction<>` can drop every listener, `CustomAction<T>`
// cannot, and a placeable's `ListenerList` is the engine event itself.
#include <gtest/gtest.h>

#include <type_traits>

#include "engine/core/Event.h"
#include "game/foundations/CustomAction.h"
#include "support/Harness.h"

using Corvalis::Scripts::Utils::CustomAction;
using Corvalis::Scripts::Utils::ListenerList;

namespace {

// Ear counts calls and sums values, so the test can tell from its totals which listeners ran and
// how often. The type relations are settled at compile time by static assertions, and the run-time
// test then adds, invokes and removes member-function listeners on one Ear owned by a harness
// world.
class Ear final : public Engine::Behaviour<Ear> {
public:
    int heard = 0;
    int sum = 0;
    void Hear() { ++heard; }
    void HearValue(int v) { sum += v; }
};

// True only when the call compiles, so a missing member yields false and can be asserted instead
// of breaking the build.
template <class E>
concept CanRemoveAll = requires(E e) {
    e.RemoveAllListener();
};

static_assert(std::is_same_v<ListenerList<int>, Engine::Event<int>>);
static_assert(std::is_same_v<CustomAction<int>::Listener, Engine::Event<int>::Listener>);
static_assert(CanRemoveAll<CustomAction<>>);
static_assert(!CanRemoveAll<CustomAction<int>>, "a one-argument CustomAction offers no remove-all");

TEST(CustomAction, IsTheEngineEventUnderTheGamesNames) {
    Testing::Harness h;
    h.world.CreateScene("Test");
    Ear* ear = h.world.CreateObject("ear")->AddComponent<Ear>();

    CustomAction<> action;
    action.AddListener<&Ear::Hear>(ear);
    action.AddListener<&Ear::Hear>(ear);
    action.Invoke();
    // Adding the same listener twice makes it run twice per invoke, and RemoveListener takes away
    // just one of the two.
    EXPECT_EQ(ear->heard, 2);
    action.RemoveListener<&Ear::Hear>(ear);
    EXPECT_EQ(action.Count(), 1u);
    action.RemoveAllListener();
    action.Invoke();
    EXPECT_EQ(ear->heard, 2);

    CustomAction<int> valued;
    valued.AddListener<&Ear::HearValue>(ear);
    EXPECT_TRUE(valued.Contains(CustomAction<int>::Listener::Bind<&Ear::HearValue>(ear)));
    valued.Invoke(5);
    EXPECT_EQ(ear->sum, 5);

    ListenerList<int> onDie;
    onDie.AddListener<&Ear::HearValue>(ear);
    // The sum carries over from the valued event: 5 plus 2 gives 7.
    onDie.Invoke(2);
    EXPECT_EQ(ear->sum, 7);
}

}  // namespace
