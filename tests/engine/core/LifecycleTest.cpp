/*
 * Drives a world frame by frame and checks when component hooks run, how destruction is put off,
 * how a template's references are copied and how transforms convert between spaces. The lifecycle
 * tests attach tracers whose hooks write to the list of the current TraceScope, then compare that
 * list with the exact expected sequence. Lines from set-up are either part of the expectation or
 * cleared before the frames of interest.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "engine/core/Fields.h"

using namespace Engine;

namespace {

std::vector<std::string>* g_trace = nullptr;

// Records every lifecycle call as "<name>.<hook>".
class Tracer : public Behaviour<Tracer> {
public:
    std::string label = "t";
    int updates = 0;
    Ref<SceneObject> friendObject;

protected:
    void Rec(const char* hook) {
        // The label is read at the time of the call, so a hook that runs before the label is set
        // logs under the default "t". With no TraceScope alive nothing is recorded.
        if (g_trace) g_trace->push_back(label + "." + hook);
    }
    void OnCreate() override { Rec("create"); }
    void OnEnabled() override { Rec("enable"); }
    void OnStart() override { Rec("start"); }
    void Update() override {
        ++updates;
        Rec("update");
    }
    void AfterUpdate() override { Rec("late"); }
    void OnDisabled() override { Rec("disable"); }
    void OnDestroy() override { Rec("destroy"); }
};

BK_REGISTER_TYPE(Tracer, "Tracer") { t.Field("label", &Tracer::label).Field("friendObject", &Tracer::friendObject); }

// Declare it after the Harness: it is then destroyed first, and hooks that run while the world is
// torn down find a null g_trace instead of a dead list. Use one at a time, since the destructor
// sets null and does not restore an earlier scope.
struct TraceScope {
    std::vector<std::string> lines;
    TraceScope() { g_trace = &lines; }
    ~TraceScope() { g_trace = nullptr; }
};

// On a live object the create and enable hooks run inside AddComponent, before the label is
// assigned; on an inactive one they wait and log under the given label.
Tracer* AddTracer(SceneObject* o, const std::string& label) {
    auto* t = o->AddComponent<Tracer>();
    t->label = label;
    return t;
}

}  // namespace

TEST(Lifecycle, CreateEnableStartThenUpdateAndAfterUpdateInFrameOrder) {
    Testing::Harness h;
    TraceScope trace;
    h.world.CreateScene("Test");
    SceneObject* o = h.world.CreateObject("A");
    // AddComponent on a live object runs creation at once; label is set after, so it reads "t".
    AddTracer(o, "a");
    h.world.Step();
    h.world.Step();
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"t.create", "t.enable", "a.start", "a.update", "a.late", "a.update",
                                                      "a.late"}));
}

TEST(Lifecycle, InactiveObjectIsCreatedOnFirstActivationOnly) {
    Testing::Harness h;
    TraceScope trace;
    h.world.CreateScene("Test");
    SceneObject* o = h.world.CreateObject("A");
    o->SetActiveFlag(false);
    AddTracer(o, "a");
    h.world.Step();
    EXPECT_TRUE(trace.lines.empty());
    // The first activation runs create and enable, later ones only enable. Start waits for the
    // next Step, so it comes once, after all three switches.
    o->SetActiveFlag(true);
    o->SetActiveFlag(false);
    o->SetActiveFlag(true);
    h.world.Step();
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"a.create", "a.enable", "a.disable", "a.enable", "a.start",
                                                      "a.update", "a.late"}));
}

TEST(Lifecycle, DestroyIsDeferredToAfterAfterUpdateAndRefsReadNone) {
    Testing::Harness h;
    TraceScope trace;
    h.world.CreateScene("Test");
    SceneObject* o = h.world.CreateObject("A");
    Tracer* t = AddTracer(o, "a");
    Ref<SceneObject> ro(o);
    Ref<Tracer> rt(t);
    h.world.Step();
    trace.lines.clear();
    // Called between frames, this only files the request: the object still gets a full Update and
    // AfterUpdate in the next Step before it is disabled and destroyed.
    h.world.Destroy(o);
    EXPECT_TRUE(ro);  // still there until the destruction phase
    h.world.Step();
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rt);
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"a.update", "a.late", "a.disable", "a.destroy"}));
}

TEST(Lifecycle, DelayedDestroyWaitsGameTime) {
    Testing::Harness h;
    h.world.CreateScene("Test");
    SceneObject* o = h.world.CreateObject("A");
    Ref<SceneObject> ro(o);
    h.world.Destroy(o, 0.5f);
    // The two checks sit on either side of the deadline. At 1/60 s a frame, 29 frames make about
    // 0.483 s and 31 make about 0.517 s; the 30th, which lands on 0.5 s itself, is not checked.
    h.world.StepFrames(29);
    EXPECT_TRUE(ro);
    h.world.StepFrames(2);
    EXPECT_FALSE(ro);
}

TEST(Lifecycle, DeactivatingParentDisablesChildrenAndDestroyTakesTheWholeTree) {
    Testing::Harness h;
    TraceScope trace;
    h.world.CreateScene("Test");
    SceneObject* parent = h.world.CreateObject("P");
    SceneObject* child = h.world.CreateObject("C", &parent->transform());
    AddTracer(child, "c");
    Ref<SceneObject> rc(child);
    trace.lines.clear();
    // Takes effect without a Step. The child's own flag stays true, and only its state in the tree
    // changes.
    parent->SetActiveFlag(false);
    EXPECT_FALSE(child->activeInTree());
    EXPECT_TRUE(child->activeFlag());
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"c.disable"}));
    h.world.Destroy(parent);
    h.world.Step();
    EXPECT_FALSE(rc);
    EXPECT_EQ(trace.lines.back(), "c.destroy");
}

TEST(Lifecycle, ComponentsAddedDuringUpdateStartNextFrame) {
    struct Spawner : Behaviour<Spawner> {
        bool spawned = false;
        void Update() override {
            if (!spawned) {
                spawned = true;
                AddTracer(World::Current().CreateObject("B"), "b");
            }
        }
    };
    Testing::Harness h;
    TraceScope trace;
    h.world.CreateScene("Test");
    h.world.CreateObject("S")->AddComponent<Spawner>();
    h.world.Step();
    h.world.Step();
    // The first Step gives B its create and enable from inside Update, but no start or update. All
    // three per-frame hooks follow in the second Step.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"t.create", "t.enable", "b.start", "b.update", "b.late"}));
}

// The world stops calling components whose Update or AfterUpdate is the
// empty default; the rest keep their order through disabling, re-enabling
// and destruction of those around them.
TEST(Lifecycle, ComponentsWithoutPerFrameWorkDropOutAndTheRestKeepTheirOrder) {
    struct OnlyLate : Behaviour<OnlyLate> {
        int late = 0;
        void AfterUpdate() override { ++late; }
    };
    struct Quiet : Behaviour<Quiet> {};
    Testing::Harness h;
    TraceScope trace;
    h.world.CreateScene("Test");
    SceneObject* o = h.world.CreateObject("O");
    o->AddComponent<Quiet>();
    Tracer* a = AddTracer(o, "a");
    auto* onlyLate = o->AddComponent<OnlyLate>();
    Quiet* quiet = o->AddComponent<Quiet>();
    Tracer* b = AddTracer(h.world.CreateObject("P"), "b");
    h.world.StepFrames(3);  // the quiet ones have been dropped by now
    trace.lines.clear();
    a->SetEnabled(false);
    quiet->SetEnabled(false);
    h.world.Step();
    a->SetEnabled(true);  // back at the end of the order
    quiet->SetEnabled(true);
    // Removes one component, not the object: a and onlyLate sit on the same object and must go on
    // running.
    h.world.Destroy(quiet->gameObject()->Get<Quiet>());
    h.world.Step();
    h.world.Step();
    // One frame runs with a disabled, then two with a behind b, because enabling it again put it
    // at the end. AfterUpdate follows the same new order as Update.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"a.disable", "b.update", "b.late", "a.enable", "b.update",
                                                     "a.update", "b.late", "a.late", "b.update", "a.update", "b.late",
                                                     "a.late"}));
    // Three frames before the trace was cleared and three after it; neither component missed one.
    EXPECT_EQ(onlyLate->late, 6);
    EXPECT_EQ(b->updates, 6);
}

TEST(Clone, CloneRemapsReferencesInsideTheTreeAndKeepsOutsideOnes) {
    Testing::Harness h;
    h.world.CreateScene("Test");
    auto proto = std::make_unique<SceneObject>("Proto");
    SceneObject* protoChild = nullptr;
    {
        auto child = std::make_unique<SceneObject>("Child");
        // Kept before the child is moved into the tree; the move hands over ownership and leaves
        // the address valid.
        protoChild = child.get();
        Scene& s = *h.world.GetActiveScene();
        (void)s;
        const_cast<std::vector<std::unique_ptr<SceneObject>>&>(proto->children()).push_back(std::move(child));
    }
    SceneObject* outside = h.world.CreateObject("Outside");
    auto* t1 = proto->AddComponent<Tracer>();
    // This reference points inside the copied tree and must lead to the clone's own child. The one
    // on the child points outside and must stay as it is.
    t1->friendObject = Ref<SceneObject>(protoChild);
    auto* t2 = protoChild->AddComponent<Tracer>();
    t2->friendObject = Ref<SceneObject>(outside);
    Template tpl("templates/test.json", std::move(proto));

    SceneObject* clone = h.world.CloneObject(tpl, Vector3(1, 2, 3), Quaternion(1, 0, 0, 0));
    ASSERT_EQ(clone->transform().childCount(), 1);
    SceneObject* cloneChild = clone->transform().GetChild(0)->gameObject();
    EXPECT_EQ(clone->name, "Proto(Clone)");
    EXPECT_EQ(clone->Get<Tracer>()->friendObject.Get(), cloneChild);
    EXPECT_EQ(cloneChild->Get<Tracer>()->friendObject.Get(), outside);
    EXPECT_EQ(cloneChild->parentObject(), clone);
    // The child has no offset of its own, so it lands on the position given to the root.
    EXPECT_EQ(cloneChild->transform().position(), Vector3(1, 2, 3));
    EXPECT_TRUE(cloneChild->activeInTree());
    EXPECT_FALSE(tpl.root().IsLive());
}

TEST(TransformSpace, WorldAndLocalAgreeUnderParentRotationAndScale) {
    Testing::Harness h;
    h.world.CreateScene("Test");
    SceneObject* p = h.world.CreateObject("P");
    p->transform().localPosition = Vector3(10, 0, 0);
    p->transform().localRotation = EulerDegrees(Vector3(0, 90, 0));
    p->transform().localScale = Vector3(2);
    SceneObject* c = h.world.CreateObject("C", &p->transform());
    c->transform().localPosition = Vector3(0, 0, 1);
    // Scale, then rotation, then translation: (0, 0, 1) doubles to (0, 0, 2), a 90 degree turn
    // about Y makes it (2, 0, 0), and the parent's position brings it to (12, 0, 0).
    Vector3 w = c->transform().position();
    EXPECT_NEAR(w.x, 12, 1e-4);
    EXPECT_NEAR(w.z, 0, 1e-4);
    // The way back: less the parent's position this is (0, 0, -4), undoing the turn gives (4, 0,
    // 0), and halving gives a local x of 2.
    c->transform().SetPosition(Vector3(10, 0, -4));
    EXPECT_NEAR(c->transform().localPosition.x, 2, 1e-4);
    // Reparenting with world position stays keeps the world pose.
    c->transform().SetParent(nullptr);
    // Had the local position been kept instead, z would now read 0.
    EXPECT_NEAR(c->transform().position().z, -4, 1e-4);
    EXPECT_EQ(c->parentObject(), nullptr);
}
