// Singleton slots: registration, duplicates, persistent managers, lookups
// before creation, and scene reloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Platform.h"
#include "game/foundations/BaseInstance.h"
#include "game/foundations/CustomAction.h"
#include "support/Harness.h"

using Corvalis::Scripts::Utils::BaseCastedInstance;
using Corvalis::Scripts::Utils::BaseInstance;
using Corvalis::Scripts::Utils::BaseInstanceDontDestroy;
using Corvalis::Scripts::Utils::CustomAction;

namespace FoundationsTest {

// What every manager under test did, as "label:hook".
std::vector<std::string>& Journal() {
    // A function-local static is built on first use and outlives each test, so all callers share
    // one journal; the fixture empties it in SetUp to keep one test's entries out of the next.
    static std::vector<std::string> journal;
    return journal;
}
bool Journaled(const std::string& entry) {
    return std::find(Journal().begin(), Journal().end(), entry) != Journal().end();
}
int JournalCount(const std::string& label) {
    // With 0 as its start position, rfind can match only at the front, so this is a prefix test.
    // The added colon keeps similar labels apart: "first:created" counts for "first", while
    // "first2:created" would not.
    return static_cast<int>(std::count_if(Journal().begin(), Journal().end(),
                                          [&](const std::string& e) { return e.rfind(label + ":", 0) == 0; }));
}

CustomAction<>& Payday() {
    // Shared by the whole process like the journal, so listeners left by one test would still be
    // there in the next; SetUp removes them.
    static CustomAction<> payday;
    return payday;
}

// Scope is itself a template, so the same journaling can wrap a scene-bound or a persistent
// singleton base. Self is passed on to that base as the concrete manager type.
template <class Self, template <class> class Scope>
class JournaledManager : public Scope<Self> {
public:
    // Tests assign this after AddComponent returns, so a hook that runs inside that call is
    // journaled under "?". Hooks that should carry the real label need the object or its parent to
    // come alive later.
    std::string label = "?";

protected:
    void OnInstanceCreated() override { Note("created"); }
    void OnEnabled() override { Note("enabled"); }
    void OnStart() override { Note("started"); }
    void Update() override {
        // Update repeats over the frames; the flag keeps it to one journal entry for each manager.
        if (!_updated) Note("update");
        _updated = true;
    }
    void OnDisabled() override { Note("disabled"); }
    void OnInstanceDestroyed() override { Note("destroyed"); }
    void Note(const char* hook) { Journal().push_back(label + ":" + hook); }

private:
    bool _updated = false;
};

class ScoreManager final : public JournaledManager<ScoreManager, BaseInstance> {};

// A persistent manager with creation work: loads its balance and subscribes.
class BankManager final : public JournaledManager<BankManager, BaseInstanceDontDestroy> {
public:
    // Each Payday subscription adds 1 when the action is invoked, so the growth in gold tells how
    // many subscriptions this manager holds.
    int gold = 0;
    void OnPayday() { gold += 1; }

protected:
    void OnInstanceCreated() override {
        // This override replaces the journaling one, so without the call the bank's "created"
        // entry would be missing and a refused copy's creation could pass unnoticed.
        JournaledManager::OnInstanceCreated();
        // Creation overwrites the balance, so a second run on the kept manager would show as 100
        // in place of a balance changed later.
        gold = 100;
        Payday().AddListener<&BankManager::OnPayday>(this);
    }
};

// Reads the score manager's slot in its own creation step.
class EarlyReader final : public Engine::Behaviour<EarlyReader> {
public:
    ScoreManager* seen = nullptr;

protected:
    // Keeps what the slot gave at this very moment; a read after the load could succeed even if
    // this one had found nothing.
    void OnCreate() override { seen = ScoreManager::Instance(); }
};

// Stands after the bank under the same parent, and records whether its own creation step was
// reached although the bank leaves that parent.
class Sibling final : public Engine::Behaviour<Sibling> {
public:
    bool created = false;

protected:
    void OnCreate() override { created = true; }
};

// The slot belongs to Vehicle, so a Truck or a Bike registers there and is read back through
// Vehicle.
class Vehicle : public BaseCastedInstance<Vehicle> {
public:
    // Appears in the slot's log lines as the type's name, so the expected texts below depend on
    // this exact string.
    static constexpr const char* kTypeName = "Corvalis.Scripts.Test.Vehicle";
};
class Truck final : public Engine::Behaviour<Truck, Vehicle> {};
class Bike final : public Engine::Behaviour<Bike, Vehicle> {};

}  // namespace FoundationsTest

namespace {

using namespace FoundationsTest;
using Engine::SceneObject;
using Engine::LoadSceneMode;
using Engine::Scene;

// A root object carrying one manager labelled `label`.
template <class M>
SceneObject* AddManagerRoot(Scene& s, const std::string& objectName, const std::string& label) {
    auto go = std::make_unique<SceneObject>(objectName);
    // The label is set while the object is still outside any scene, so the creation hooks that
    // follow the load already journal under it.
    go->AddComponent<M>()->label = label;
    // Ownership moves to the scene; the returned pointer only refers to the object and is not to
    // be deleted.
    return s.AddRoot(std::move(go));
}

class Singletons : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Platform::SetDevelopmentBuild(true);
        Journal().clear();
        Payday().RemoveAllListener();
    }
    void TearDown() override { Engine::Platform::SetDevelopmentBuild(_wasDev); }

    // Initialised when the fixture is constructed, before SetUp switches the flag, so TearDown can
    // put the earlier value back.
    const bool _wasDev = Engine::Platform::IsDevelopmentBuild();
    Testing::Harness h;
};

TEST_F(Singletons, TheFirstOfTwoCopiesInASceneStaysAndTheSecondDoesNothingOfItsOwn) {
    h.world.RegisterScene("Battle", [](Scene& s) {
        AddManagerRoot<ScoreManager>(s, "First", "first");
        AddManagerRoot<ScoreManager>(s, "Second", "second");
    });
    ASSERT_TRUE(h.world.LoadSceneNow("Battle", LoadSceneMode::Single));

    ScoreManager* kept = ScoreManager::Instance();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->label, "first");
    // One line of each kind: the slot was filled once and one copy was refused.
    EXPECT_EQ(h.log.Count("FoundationsTest.ScoreManager Instance Ready!"), 1);
    EXPECT_EQ(h.log.Count("FoundationsTest.ScoreManager - Duplicate Instance destroyed!"), 1);
    SceneObject* second = h.world.GetSceneByName("Battle")->FindRoot("Second");
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->activeFlag()) << "a refused copy is inert until it is destroyed";

    // Gives the kept manager frames to start and update in, and lets the refused copy's pending
    // destruction be carried out.
    h.world.StepFrames(2);
    EXPECT_EQ(h.world.GetSceneByName("Battle")->FindRoot("Second"), nullptr);
    EXPECT_EQ(ScoreManager::Instance(), kept);
    // Zero entries also rules out "destroyed": a copy that never registered must not run the
    // cleanup hook either.
    EXPECT_EQ(JournalCount("second"), 0) << "the refused copy ran a hook of its own";
    EXPECT_TRUE(Journaled("first:created"));
    EXPECT_TRUE(Journaled("first:started"));
    EXPECT_TRUE(Journaled("first:update"));
}

TEST_F(Singletons, InstanceOfAMissingManagerWarnsOnEveryReadAndIsNone) {
    h.world.CreateScene("Empty");
    EXPECT_EQ(ScoreManager::Instance(), nullptr);
    EXPECT_EQ(ScoreManager::Instance(), nullptr);
    EXPECT_EQ(h.log.Count("FoundationsTest.ScoreManager Instance NOT READY!"), 2);
    // Checked before the first read of Vehicle, so the two warnings so far belong to ScoreManager
    // alone and the next read accounts for exactly one more.
    EXPECT_EQ(h.log.Count("Corvalis.Scripts.Test.Vehicle Instance NOT READY!"), 0);
    EXPECT_EQ(Vehicle::Instance(), nullptr);
    EXPECT_EQ(h.log.Count("Corvalis.Scripts.Test.Vehicle Instance NOT READY!"), 1) << "a chosen type name is used";
}

TEST_F(Singletons, AReadBeforeTheCreationStepFindsTheManagerWhichThenKeepsItself) {
    h.world.RegisterScene("Battle", [](Scene& s) {
        // The reader is added ahead of the manager, so its creation step asks for the slot before
        // the manager has run its own.
        s.AddRoot(std::make_unique<SceneObject>("Reader"))->AddComponent<EarlyReader>();
        AddManagerRoot<ScoreManager>(s, "Managers", "only");
    });
    ASSERT_TRUE(h.world.LoadSceneNow("Battle", LoadSceneMode::Single));

    auto* reader = h.world.Find("Reader")->Get<EarlyReader>();
    ASSERT_NE(reader->seen, nullptr);
    EXPECT_EQ(reader->seen->label, "only");
    EXPECT_EQ(ScoreManager::Instance(), reader->seen);
    // The early read has already put the manager in the slot. Its creation step must recognise
    // itself there; treating any filled slot as a duplicate would make it refuse itself.
    EXPECT_TRUE(reader->seen->IsKeptInstance());
    EXPECT_TRUE(Journaled("only:created"));
    EXPECT_FALSE(h.log.Contains("Duplicate Instance destroyed!"));
    EXPECT_FALSE(h.log.Contains("NOT READY"));
    // A refused object would disappear by the end of this frame, so finding the root afterwards
    // shows that no destruction was pending.
    h.world.Step();
    EXPECT_NE(h.world.Find("Managers"), nullptr);
}

TEST_F(Singletons, ADestroyedManagerReadsAsNoneAndANewOneRegisters) {
    h.world.CreateScene("Battle");
    SceneObject* a = h.world.CreateObject("A");
    a->AddComponent<ScoreManager>()->label = "a";
    h.world.Destroy(a);
    EXPECT_NE(ScoreManager::Instance(), nullptr) << "destruction is deferred to the end of the frame";
    h.world.Step();
    EXPECT_EQ(ScoreManager::Instance(), nullptr);
    EXPECT_TRUE(Journaled("a:destroyed"));

    SceneObject* b = h.world.CreateObject("B");
    auto* manager = b->AddComponent<ScoreManager>();
    // The slot must have let go of the destroyed manager; a leftover entry would make this new one
    // look like a duplicate.
    EXPECT_EQ(ScoreManager::Instance(), manager);
    EXPECT_FALSE(h.log.Contains("Duplicate Instance destroyed!"));
}

// A scene that brings a second copy of a persistent manager, loaded again
// right away or through the deferred scene change.
class PersistentCopies : public Singletons, public ::testing::WithParamInterface<bool> {};

TEST_P(PersistentCopies, TheFirstKeepsItsStateAndTheCopyRunsNoneOfItsWork) {
    const bool deferred = GetParam();
    // The first copy sits under a parent with a sibling after it; the parent
    // is switched on once its children are in place, as a scene load does.
    h.world.CreateScene("Boot");
    SceneObject* parent = h.world.CreateObject("Managers");
    // Switched off while the children are added, so the bank gets its label before its hooks run
    // and both children are created in one pass.
    parent->SetActiveFlag(false);
    h.world.CreateObject("Bank", &parent->transform())->AddComponent<BankManager>()->label = "bank";
    h.world.CreateObject("Sibling", &parent->transform())->AddComponent<Sibling>();
    // Runs the creation steps of both children. The bank moves itself to the root meanwhile, which
    // shortens the parent's child list during the pass.
    parent->SetActiveFlag(true);
    BankManager* first = BankManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->parentObject(), nullptr) << "a persistent manager becomes a root";
    EXPECT_EQ(first->gameObject()->scene(), &h.world.persistentScene());
    ASSERT_NE(parent->transform().Find("Sibling"), nullptr);
    EXPECT_TRUE(parent->transform().Find("Sibling")->gameObject()->Get<Sibling>()->created)
        << "leaving the parent must not skip the next child's creation";
    h.world.Step();
    // A value that creation never gives: a fresh manager or a repeated creation step would show
    // 100.
    first->gold = 250;
    // Drops the first manager's own start-up entries, so the later zero for "bank" means that the
    // reload ran none of its journaled hooks again.
    Journal().clear();

    // The copy of the second load gets a different label only to tell it apart.
    h.world.RegisterScene("Boot", [](Scene& s) {
        auto bank = std::make_unique<SceneObject>("Bank");
        bank->AddComponent<BankManager>()->label = "copy";
        s.AddRoot(std::move(bank));
    });
    if (deferred) {
        h.world.LoadScene("Boot", LoadSceneMode::Single);
        // LoadScene only asks for the change; this step carries it out.
        h.world.Step();
    } else {
        ASSERT_TRUE(h.world.LoadSceneNow("Boot", LoadSceneMode::Single));
        // Checked before the next frame, so a copy that subscribed and then unsubscribed on its
        // destruction would still be caught.
        EXPECT_EQ(Payday().Count(), 1u) << "only the first subscribed; the refused copy must not";
        h.world.Step();
    }
    h.world.Step();

    EXPECT_EQ(BankManager::Instance(), first);
    EXPECT_EQ(first->gold, 250);
    EXPECT_EQ(h.log.Count("FoundationsTest.BankManager - Duplicate Instance destroyed!"), 1);
    EXPECT_EQ(JournalCount("copy"), 0) << "the refused copy ran a hook of its own";
    EXPECT_EQ(JournalCount("bank"), 0);
    std::vector<BankManager*> banks;
    // Searches the world rather than the slot, so a copy that is left over but not registered
    // would make the count two.
    h.world.FindAll<BankManager>(banks, true);
    EXPECT_EQ(banks.size(), 1u);
    Payday().Invoke();
    EXPECT_EQ(first->gold, 251) << "exactly one subscription, the first manager's";
}

INSTANTIATE_TEST_SUITE_P(LoadedNowOrDeferred, PersistentCopies, ::testing::Bool());

TEST_F(Singletons, ReplacingAllScenesLetsTheReloadedScenesManagerRegisterAfresh) {
    h.world.RegisterScene("Battle", [](Scene& s) { AddManagerRoot<ScoreManager>(s, "Managers", "battle"); });
    ASSERT_TRUE(h.world.LoadSceneNow("Battle", LoadSceneMode::Single));
    // The id is copied because the first manager is destroyed by the reload; its pointer would
    // dangle, and the new manager could even get the same address.
    const uint64_t firstId = ScoreManager::Instance()->InstanceId();
    h.world.Step();

    h.world.LoadScene("Battle", LoadSceneMode::Single);
    h.world.Step();
    ScoreManager* second = ScoreManager::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->InstanceId(), firstId);
    EXPECT_TRUE(second->IsKeptInstance());
    EXPECT_FALSE(h.log.Contains("Duplicate Instance destroyed!"));
    EXPECT_EQ(h.log.Count("FoundationsTest.ScoreManager Instance Ready!"), 2);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "battle:created"), 2);
    // Two creations against one destruction: the first load's manager is gone and the second's is
    // still alive.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "battle:destroyed"), 1);
}

TEST_F(Singletons, CastedInstanceConvertsToTheRegisteredDerivedType) {
    h.world.CreateScene("Garage");
    // An empty slot converts to null without throwing; the exception below is kept for a filled
    // slot of another type.
    EXPECT_EQ(Vehicle::CastedInstance<Truck>(), nullptr);
    Truck* truck = h.world.CreateObject("Truck")->AddComponent<Truck>();
    EXPECT_EQ(Vehicle::CastedInstance<Truck>(), truck);
    EXPECT_EQ(Vehicle::CastedInstance<Vehicle>(), truck);
    // The slot holds a Truck here, so asking for a Bike is a wrong cast and not a missing
    // instance.
    EXPECT_THROW((void)Vehicle::CastedInstance<Bike>(), std::bad_cast);
}

}  // namespace
