// Events: listener order, equality, raising on a snapshot, dead targets, no
// allocation in steady state.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "support/AllocationCounter.h"
#include "support/Harness.h"

using Engine::Event;

namespace {

// One log shared by all the probes, so it shows their order relative to each other. SetUp and
// Raise empty it; a test that calls Invoke directly reads everything logged since the last clear.
std::vector<std::string> g_calls;

// A listener component; what it does when called is set per test.
class Probe final : public Engine::Behaviour<Probe> {
public:
    std::string name;
    std::function<void()> then;
    // The name is logged before `then` runs, so when a listener raises the event again or destroys
    // another probe, its own entry already stands ahead of what that causes.
    void Heard() {
        g_calls.push_back(name);
        if (then) then();
    }
    void HeardValue(int v) { g_calls.push_back(name + "=" + std::to_string(v)); }
    int tally = 0;
    // Adds to a number instead of logging, because growing the log and building strings could
    // allocate and spoil the allocation count.
    void Tally(int v) { tally += v; }
};

class Events : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        h.world.CreateScene("Test");
    }
    Probe* MakeProbe(const std::string& name) {
        Probe* p = h.world.CreateObject(name)->AddComponent<Probe>();
        p->name = name;
        return p;
    }
    // The log is cleared only here, at the outermost raise. A listener that calls action.Invoke()
    // itself adds to the same log, so the returned copy holds nested calls too.
    std::vector<std::string> Raise() {
        g_calls.clear();
        action.Invoke();
        return g_calls;
    }
    using Calls = std::vector<std::string>;

    Testing::Harness h;
    Event<> action;
};

TEST_F(Events, ListenersRunInOrderOfAdditionAndTwiceWhenAddedTwice) {
    Probe* a = MakeProbe("a");
    Probe* b = MakeProbe("b");
    EXPECT_EQ(Raise(), Calls{}) << "an empty event does nothing";
    action.AddListener<&Probe::Heard>(a);
    action.AddListener<&Probe::Heard>(b);
    action.AddListener<&Probe::Heard>(a);
    EXPECT_EQ(Raise(), (Calls{"a", "b", "a"}));

    // With a, b, a in the list, only the order tells which a went: dropping the first would leave
    // b, a.
    action.RemoveListener<&Probe::Heard>(a);  // the last occurrence goes
    EXPECT_EQ(Raise(), (Calls{"a", "b"}));
    action.RemoveListener(Event<>::Listener::Bind<&Probe::Heard>(MakeProbe("stranger")));
    EXPECT_EQ(Raise(), (Calls{"a", "b"})) << "removing a listener that is not there changes nothing";
    action.RemoveAllListeners();
    EXPECT_EQ(Raise(), Calls{});
}

TEST_F(Events, EqualityIsTargetAndMethodTogether) {
    Probe* a = MakeProbe("a");
    Probe* b = MakeProbe("b");
    Event<int> valued;
    valued.AddListener<&Probe::HeardValue>(a);
    valued.AddListener<&Probe::HeardValue>(b);
    valued.RemoveListener<&Probe::HeardValue>(a);
    valued.Invoke(7);
    // Both listeners share one method, so a match on the method alone could have taken b as well
    // or instead.
    EXPECT_EQ(g_calls, Calls{"b=7"});
}

// A card subscribes in its base class and unsubscribes in a derived one (or
// the other way round): the same method on the same object is one listener,
// whatever pointer type it was bound through.
class Speaker : public Engine::Behaviour<Speaker> {
public:
    int heard = 0;
    void Hear() { ++heard; }
};
class LoudSpeaker final : public Engine::Behaviour<LoudSpeaker, Speaker> {};

TEST_F(Events, AListenerIsTheSameWhetherBoundThroughTheBaseOrTheDerivedType) {
    auto* loud = h.world.CreateObject("loud")->AddComponent<LoudSpeaker>();
    Speaker* asBase = loud;
    // The pointer type differs between adding and removing here, and the second half swaps the
    // two, so both directions are covered.
    action.AddListener<&Speaker::Hear>(loud);
    action.RemoveListener<&Speaker::Hear>(asBase);
    action.Invoke();
    EXPECT_EQ(loud->heard, 0) << "removed through the base pointer";

    action.AddListener<&Speaker::Hear>(asBase);
    EXPECT_TRUE(action.Contains(Event<>::Listener::Bind<&Speaker::Hear>(loud)));
    action.RemoveListener<&Speaker::Hear>(loud);
    EXPECT_EQ(action.Count(), 0u);
}

TEST_F(Events, ARaiseCallsTheListenersPresentWhenItBegan) {
    Probe* a = MakeProbe("a");
    Probe* b = MakeProbe("b");
    Probe* c = MakeProbe("c");
    Probe* late = MakeProbe("late");
    // a removes itself and b, and adds late; b and c still run in this raise.
    a->then = [&] {
        action.RemoveListener<&Probe::Heard>(a);
        action.RemoveListener<&Probe::Heard>(b);
        action.AddListener<&Probe::Heard>(late);
    };
    action.AddListener<&Probe::Heard>(a);
    action.AddListener<&Probe::Heard>(b);
    action.AddListener<&Probe::Heard>(c);
    EXPECT_EQ(Raise(), (Calls{"a", "b", "c"}));
    // Once a is gone its `then` no longer runs, so late is in the list once and not added again.
    EXPECT_EQ(Raise(), (Calls{"c", "late"}));
}

TEST_F(Events, ARaiseFromInsideARaiseSeesTheListAsItStandsThen) {
    Probe* a = MakeProbe("a");
    Probe* b = MakeProbe("b");
    Probe* c = MakeProbe("c");
    bool once = true;
    a->then = [&] {
        // The nested raise calls a again; without this guard a would raise without end.
        if (!once) return;
        once = false;
        action.RemoveListener<&Probe::Heard>(b);
        action.Invoke();  // nested: a, c
    };
    action.AddListener<&Probe::Heard>(a);
    action.AddListener<&Probe::Heard>(b);
    action.AddListener<&Probe::Heard>(c);
    // The outer raise holds a, b, c. Its a removes b and raises again, which logs a, c; then the
    // outer raise goes on with its own b and c, although b has left the list.
    EXPECT_EQ(Raise(), (Calls{"a", "a", "c", "b", "c"}));
    EXPECT_EQ(Raise(), (Calls{"a", "c"}));
}

TEST_F(Events, AListenerWhoseTargetIsDestroyedIsSkippedAndDropped) {
    Probe* a = MakeProbe("a");
    Probe* b = MakeProbe("b");
    Probe* c = MakeProbe("c");
    action.AddListener<&Probe::Heard>(a);
    action.AddListener<&Probe::Heard>(b);
    action.AddListener<&Probe::Heard>(c);

    h.world.Destroy(b->gameObject());
    EXPECT_EQ(Raise(), (Calls{"a", "b", "c"})) << "destruction is deferred to the end of the frame";
    h.world.Step();
    EXPECT_EQ(Raise(), (Calls{"a", "c"}));
    // Counted after a raise, since it is the raise that drops dead listeners.
    EXPECT_EQ(action.Count(), 2u);

    // Destroyed during the raise itself: the snapshot's copy is skipped too.
    a->then = [&] { h.world.DestroyImmediate(c->gameObject()); };
    // c was in the list when the raise began, but a destroys it before its turn. A dead target is
    // skipped, unlike a listener that was merely removed, which still runs.
    EXPECT_EQ(Raise(), Calls{"a"});
    // The lambda uses c, which is destroyed by now, so it has to go before a is called again.
    a->then = nullptr;
    EXPECT_EQ(Raise(), Calls{"a"});
    EXPECT_EQ(action.Count(), 1u) << "dropped at the next raise";
}

TEST_F(Events, ACopyOfAnEventStartsEmpty) {
    Event<int> onDie;
    onDie.AddListener<&Probe::HeardValue>(MakeProbe("a"));
    Event<int> cloned = onDie;
    cloned.Invoke(1);
    EXPECT_EQ(g_calls, Calls{});
    onDie.Invoke(2);
    // Nothing clears the log between these direct calls, so a lone "a=2" also proves that neither
    // the copy's Invoke(1) nor anything before it was logged.
    EXPECT_EQ(g_calls, Calls{"a=2"});
    onDie.RemoveAllListeners();
    onDie.Invoke(3);
    EXPECT_EQ(g_calls, Calls{"a=2"});
}

TEST_F(Events, ALambdaListenerEndsWithItsOwnerAndIsRemovedByTheReturnedHandle) {
    Probe* owner = MakeProbe("owner");
    int heard = 0;
    // A lambda has no method to name when removing it, so the returned listener is kept as the
    // key.
    const auto listener = action.AddListener(owner, [&] { ++heard; });
    // With a null owner the listener is tied to no object's life: it still runs below after owner
    // is destroyed.
    action.AddListener(nullptr, [&] { g_calls.push_back("forever"); });
    EXPECT_EQ(Raise(), Calls{"forever"});
    EXPECT_EQ(heard, 1);
    action.RemoveListener(listener);
    EXPECT_EQ(Raise(), Calls{"forever"});
    EXPECT_EQ(heard, 1);

    action.AddListener(owner, [&] { ++heard; });
    h.world.DestroyImmediate(owner->gameObject());
    EXPECT_EQ(Raise(), Calls{"forever"});
    EXPECT_EQ(heard, 1) << "a lambda bound to a destroyed owner is never called";
}

TEST_F(Events, InvokeWhileStopsTheRaiseWhenAListenerEndsIt) {
    Probe* a = MakeProbe("a");
    Probe* b = MakeProbe("b");
    Probe* c = MakeProbe("c");
    bool ended = false;
    b->then = [&] { ended = true; };
    action.AddListener<&Probe::Heard>(a);
    action.AddListener<&Probe::Heard>(b);
    action.AddListener<&Probe::Heard>(c);
    // `ended` turns true inside b, so the raise stops before c and returns false. Stopping does
    // not unsubscribe anyone: the second call reaches all three.
    EXPECT_FALSE(action.InvokeWhile([&] { return !ended; }));
    EXPECT_EQ(g_calls, (Calls{"a", "b"}));
    g_calls.clear();
    b->then = nullptr;
    EXPECT_TRUE(action.InvokeWhile([] { return true; }));
    EXPECT_EQ(g_calls, (Calls{"a", "b", "c"}));
}

TEST_F(Events, ARaiseInSteadyStateAllocatesNothing) {
    Event<int> valued;
    Probe* p = MakeProbe("p");
    // Adding the same listener eight times makes eight calls per raise, so Invoke(i) adds 8 * i to
    // the tally.
    for (int i = 0; i < 8; ++i) valued.AddListener<&Probe::Tally>(p);
    valued.Invoke(0);  // the first raise sizes the snapshot buffer
    const long before = Testing::Allocations();
    for (int i = 1; i <= 4; ++i) valued.Invoke(i);
    EXPECT_EQ(Testing::Allocations() - before, 0);
    // The sum is 80, which proves that the measured raises did call their listeners; the warm-up
    // raise passed 0 and left no trace.
    EXPECT_EQ(p->tally, 8 * (1 + 2 + 3 + 4));
}

}  // namespace
