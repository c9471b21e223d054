/*
 * Loads, replaces and unloads scenes built by registered functions, and checks the order of object
 * creation and destruction as well as what survives. LoadSceneNow acts within the call, while
 * LoadScene and UnloadScene take effect in the next step, so the tests step before they look at
 * results. The last test checks how delegates compare and what they do once their target is
 * destroyed.
 */
#include <gtest/gtest.h>

#include "Harness.h"

using namespace Engine;

namespace {
int g_created = 0;
struct Counter : Behaviour<Counter> {
    void OnCreate() override { ++g_created; }
};
}  // namespace

TEST(Scenes, ReplaceDestroysOldObjectsBeforeNewOnesAreCreatedAndKeepsPersistent) {
    std::vector<std::string> order;  // outlives the world, whose teardown still calls OnDestroy
    Testing::Harness h;
    struct Probe : Behaviour<Probe> {
        std::vector<std::string>* order = nullptr;
        std::string label;
        void OnCreate() override {
            if (order) order->push_back(label + ".create");
        }
        void OnDestroy() override {
            if (order) order->push_back(label + ".destroy");
        }
    };
    // Scene builders run before creation, so set fields on the not-yet-live objects.
    auto build = [&](const std::string& label) {
        // The label is copied because this builder runs after build has returned; order is held by
        // reference, so all probes write to the one list.
        return [&, label](Scene& s) {
            auto o = std::make_unique<SceneObject>(label);
            auto* p = o->AddComponent<Probe>();
            p->order = &order;
            p->label = label;
            s.AddRoot(std::move(o));
        };
    };
    h.world.RegisterScene("One", build("one"));
    h.world.RegisterScene("Two", build("two"));
    ASSERT_TRUE(h.world.LoadSceneNow("One", LoadSceneMode::Single));
    SceneObject* keeper = h.world.CreateObject("Keeper");
    // The keeper was created while One was the active scene, so without this call the Single load
    // would take it away too.
    h.world.KeepAcrossScenes(keeper);
    Ref<SceneObject> rk(keeper);

    // Only queued here. The step must destroy One before it creates Two, which the recorded order
    // shows.
    h.world.LoadScene("Two", LoadSceneMode::Single);
    h.world.Step();
    EXPECT_EQ(order, (std::vector<std::string>{"one.create", "one.destroy", "two.create"}));
    EXPECT_TRUE(rk);
    EXPECT_EQ(h.world.GetActiveScene()->name(), "Two");
    EXPECT_EQ(h.world.sceneHistory(), (std::vector<std::string>{"One", "Two"}));
}

TEST(Scenes, AdditiveLoadKeepsOthersAndUnloadRemovesOnlyThatScene) {
    Testing::Harness h;
    // The counter is global and outlives each test, so it is reset before any scene is loaded.
    g_created = 0;
    h.world.RegisterScene("Base", [](Scene& s) { s.AddRoot(std::make_unique<SceneObject>("BaseObj"))->AddComponent<Counter>(); });
    h.world.RegisterScene("Extra", [](Scene& s) { s.AddRoot(std::make_unique<SceneObject>("ExtraObj"))->AddComponent<Counter>(); });
    std::vector<std::string> loaded;
    struct Listener : Object {
        std::vector<std::string>* out;
        void OnLoaded(Scene& s, LoadSceneMode) { out->push_back(s.name()); }
    } listener;
    listener.out = &loaded;
    // Subscribed before the first load, so Base is reported as well as Extra.
    h.world.sceneLoaded.AddListener(Delegate<void(Scene&, LoadSceneMode)>::Bind<&Listener::OnLoaded>(&listener));
    h.world.LoadSceneNow("Base", LoadSceneMode::Single);
    auto op = h.world.LoadScene("Extra", LoadSceneMode::Additive);
    EXPECT_FALSE(op->isDone);
    h.world.Step();
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(g_created, 2);
    EXPECT_NE(h.world.Find("BaseObj"), nullptr);
    EXPECT_NE(h.world.FindFirst<Counter>(), nullptr);
    // An additive load leaves the active scene as it was.
    EXPECT_EQ(h.world.GetActiveScene()->name(), "Base");
    h.world.UnloadScene("Extra");
    h.world.Step();
    EXPECT_EQ(h.world.Find("ExtraObj"), nullptr);
    EXPECT_NE(h.world.Find("BaseObj"), nullptr);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Base", "Extra"}));
}

TEST(Scenes, UnknownSceneFailsTheOperationAndLeavesTheCurrentOne) {
    Testing::Harness h;
    h.world.RegisterScene("Base", [](Scene& s) { s.AddRoot(std::make_unique<SceneObject>("BaseObj")); });
    h.world.LoadSceneNow("Base", LoadSceneMode::Single);
    // A Single load would normally clear Base, so the name has to be looked up before anything is
    // destroyed.
    auto op = h.world.LoadScene("Nowhere", LoadSceneMode::Single);
    h.world.Step();
    EXPECT_TRUE(op->failed);
    EXPECT_NE(op->error.find("Nowhere"), std::string::npos);
    EXPECT_NE(h.world.Find("BaseObj"), nullptr);
}

TEST(Delegates, EqualityIsTargetAndMethodAndDeadTargetsAreNotCalled) {
    Testing::Harness h;
    h.world.CreateScene("T");
    struct L : Behaviour<L> {
        int a = 0, b = 0;
        void A() { ++a; }
        void B() { ++b; }
    };
    auto* l1 = h.world.CreateObject("1")->AddComponent<L>();
    auto* l2 = h.world.CreateObject("2")->AddComponent<L>();
    using D = Delegate<void()>;
    EXPECT_EQ(D::Bind<&L::A>(l1), D::Bind<&L::A>(l1));
    EXPECT_FALSE(D::Bind<&L::A>(l1) == D::Bind<&L::B>(l1));
    EXPECT_FALSE(D::Bind<&L::A>(l1) == D::Bind<&L::A>(l2));
    D d = D::Bind<&L::A>(l2);
    d();
    EXPECT_EQ(l2->a, 1);
    // The component goes with its object. After the step l2 dangles, so from there on the test
    // asks only the delegate, which must know by itself that its target is gone.
    h.world.Destroy(l2->gameObject());
    h.world.Step();
    EXPECT_TRUE(d.IsDead());
    d();  // must not touch freed memory (ASan checks)
}
