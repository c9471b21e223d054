// Counters of one run of the game, for the player's report.
//
// Gameplay code bumps these at the moments they describe; nothing in the game
// reads them back, so they can never change how a match plays. Reset at start.
#pragma once

#include <cstdint>

namespace Corvalis::Scripts::ApplicationCore {

struct SideCounts {
    int64_t player = 0;
    int64_t opponent = 0;
};

struct RunStats {
    int64_t matchesWon = 0;
    int64_t matchesLost = 0;
    int64_t wavesWon = 0;
    int64_t spawnedPlayerTap = 0;   // placeables made by a tap (active card)
    int64_t spawnedPlayerIdle = 0;  // placeables made by an idle timer
    int64_t spawnedOpponent = 0;
    int64_t tapsAccepted = 0;       // presses on the placement area that asked for a unit
    int64_t tapsRefused = 0;        // presses the battle took but that asked for none (too little mana, off the area)
    double manaSpent = 0;           // mana taken by tapped units
    SideCounts merges;
    SideCounts blowsDealt;          // melee blows that landed
    SideCounts projectilesFired;
    SideCounts died;                // placeables that died, by their side
    int64_t goldEarned = 0;
    int64_t goldSpent = 0;
    int64_t gemsEarned = 0;
    int64_t gemsSpent = 0;
    int64_t unlocksBought = 0;      // cards unlocked on the upgrade screen
    int64_t idleLevelsBought = 0;   // idle levels bought on the upgrade screen
    int64_t livePlaceables = 0;
    int64_t peakPlaceables = 0;
    // Wave lengths, game seconds from a wave's start to its win or its match's end.
    int64_t runningWave = 0;         // the wave being fought; 0 between waves
    double runningWaveSince = 0;     // when it began
    int64_t longestWave = 0;         // the wave that lasted longest (a running one counts from its start)
    double longestWaveSeconds = 0;
    int64_t strandedFieldsRestarted = 0;  // stranded fields whose fighters were sent choosing again (GameplayManager)
    int64_t strandedUnitsCalledOff = 0;   // opponent units called off a field that stayed stranded

    void PlaceableRegistered() {
        ++livePlaceables;
        if (livePlaceables > peakPlaceables) peakPlaceables = livePlaceables;
    }
    void PlaceableUnregistered() {
        if (livePlaceables > 0) --livePlaceables;
    }

    void WaveStarted(int64_t wave, double now) {
        runningWave = wave;
        runningWaveSince = now;
    }
    void WaveEnded(double now) {
        NoteWaveLength(now);
        runningWave = 0;
    }
    // Counts the running wave's length so far towards the longest.
    void NoteWaveLength(double now) {
        if (runningWave == 0 || now - runningWaveSince <= longestWaveSeconds) return;
        longestWaveSeconds = now - runningWaveSince;
        longestWave = runningWave;
    }

    static RunStats& Get() {
        static RunStats stats;
        return stats;
    }
    static void Reset() { Get() = RunStats{}; }
};

}  // namespace Corvalis::Scripts::ApplicationCore
