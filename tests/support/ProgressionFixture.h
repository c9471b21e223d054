// Progression managers built in code over the shipped content, for the
// economy, unit-stats and deck tests.
//
//   Testing::Progression p;              // content installed, stored settings in a temp dir
//   auto* stats = p.MakeUnitStats();     // authored with the shipped multipliers and economy
#pragma once

#include <string>

#include "Harness.h"
#include "ManagerAuthoring.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/SceneObject.h"
#include "engine/settings/StoredSettings.h"
#include "game/data/EconomyDataSO.h"
#include "game/data/UpgradeMultiplicatorsSO.h"
#include "game/managers/progression/UnitStatsManager.h"

namespace Testing {

class Progression {
public:
    Progression() {
        Engine::StoredSettings::Open(h.dataDir.path());
        content = &Engine::ContentDatabase::Install(h.world);
        h.world.CreateScene("Progression");
    }
    ~Progression() { Engine::StoredSettings::Close(); }

    template <class T>
    T* Asset(const std::string& path) {
        T* asset = content->LoadAsset<T>(path);
        EXPECT_NE(asset, nullptr) << path;
        return asset;
    }

    // A component made on an inactive object, authored by `author`, then
    // switched on: the creation step sees the authored fields, as in a scene.
    template <class T, class Author>
    T* Make(const std::string& name, Author author) {
        Engine::SceneObject* object = h.world.CreateObject(name);
        object->SetActiveFlag(false);
        T* component = object->AddComponent<T>();
        author(*component);
        object->SetActiveFlag(true);
        return component;
    }

    Corvalis::Scripts::Managers::UnitStatsManager* MakeUnitStats() {
        using Corvalis::Scripts::Data::EconomyDataSO;
        using Corvalis::Scripts::Data::UpgradeMultiplicatorsSO;
        auto* multiplicators = Asset<UpgradeMultiplicatorsSO>("data/progression/upgrade_multiplicators.json");
        auto* economy = Asset<EconomyDataSO>("data/progression/economy.json");
        return Make<Corvalis::Scripts::Managers::UnitStatsManager>("UnitStats", [&](auto& m) {
            Corvalis::Scripts::Managers::UnitStatsManagerAuthoring::Author(m, multiplicators, economy);
        });
    }

    Harness h;
    Engine::ContentDatabase* content = nullptr;
};

}  // namespace Testing
