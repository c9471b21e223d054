/*
 * Requests the card records carrying a deck's label, filters them and hands the fit ones to the
 * deck. LoadDeck starts the request and returns; the completion callback passes the result to
 * OnResourcesRetrieved, which fills the deck, notifies listeners and destroys the component. The
 * callback holds only a weak reference to the loader, so it must test it before use.
 */
#include "game/managers/cards/DeckLoader.h"

#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/data/CardDataSO.h"
#include "game/data/DeckData.h"

namespace Corvalis::Scripts {

void DeckLoader::LoadDeck(Data::DeckData* deckToLoad) {
    targetDeck = deckToLoad;
    if (!deckToLoad) {
        Engine::Log::Error("DeckLoader on \"" + gameObject()->name + "\": no deck to load");
        return;
    }
    const std::string label = deckToLoad->Label();
    if (label.empty()) {
        Engine::Log::Error("Deck \"" + deckToLoad->assetPath +
                           "\": field \"labelsToInclude\" is empty; give the deck the asset label of its cards");
        return;
    }
    // The loader may be gone (its scene unloaded) before the load completes.
    Engine::Ref<DeckLoader> self(this);
    auto handle = Engine::Assets::LoadAssetsAsync<Data::CardDataSO>(label);
    handle.OnCompleted([self, label](const Engine::AssetsHandle<Data::CardDataSO>& done) {
        DeckLoader* loader = self.Get();
        // Failure is reported even if the loader is gone, with the label standing in for the
        // deck's path. A success without a loader is dropped.
        if (done.Status() != Engine::AsyncOperationStatus::Succeeded) {
            Engine::Log::Error("Deck \"" + (loader && loader->targetDeck ? loader->targetDeck->assetPath : label) +
                               "\" could not be loaded: " + done.Error());
        } else if (loader) {
            loader->OnResourcesRetrieved(done.Result());
        }
        // Runs on every outcome, and only after OnResourcesRetrieved has finished with the result.
        done.Release();
    });
}

void DeckLoader::OnResourcesRetrieved(const std::vector<Data::CardDataSO*>& cards) {
    std::vector<Data::CardDataSO*> fit;
    fit.reserve(cards.size());
    for (Data::CardDataSO* card : cards) {
        const std::string problem = Data::DeckData::ProblemWith(*card);
        if (problem.empty())
            fit.push_back(card);
        else
            Engine::Log::Error("Deck \"" + targetDeck->assetPath + "\": card \"" + card->assetPath + "\": " + problem +
                               "; the card is left out of the deck");
    }
    // The deck is filled before the event so that listeners can read it, and the component goes
    // last because the event belongs to it.
    targetDeck->CardsRetrieved(fit);
    OnDeckLoaded.Invoke();
    Engine::World::Current().Destroy(this);
}

BK_REGISTER_TYPE(DeckLoader, "DeckLoader") {}

}  // namespace Corvalis::Scripts
