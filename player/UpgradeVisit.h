// The built-in player's visits to the upgrade screen.
//
// Once the tutorial is passed, whenever the gems cover an unlock or an idle
// level it knows the price of (the prices the screen shows, from the same
// records and rules), it opens the Upgrade tab, selects the cheapest locked
// card it can afford and presses Unlock, selects the cheapest unlocked card
// whose next idle level it can afford and presses Upgrade, then goes back to
// the Battle tab. Every step is one press at a control's screen point, taken
// only when the control is shown and interactable, as a player would see
// it; a step that does not take (a press lost, a button still greyed) gives
// up the purchases after a few tries and returns to the battle. Visits are at
// least `kSecondsBetweenVisits` of game time apart, so the battle is played.
//
// Whatever put another screen over the battle (a visit that ran out of
// presses, a field tap or a drag that landed on a tab or swiped the debug
// canvas open, a castle falling meanwhile), `ReturnToBattle` presses the way
// back on every decision until the battle canvas is shown again: the
// autoplayer never stays on a screen it opened.
#pragma once

namespace Player {

class UpgradeVisit {
public:
    // A visit under way: its next press; true when it pressed, false when no visit is under way (or it just ended).
    bool Continue();
    // Opens the upgrade screen when a purchase is affordable; true when it pressed.
    bool Start();
    // No visit under way and the upgrade or debug canvas over the battle:
    // presses its way back (the Battle tab, the debug canvas's close); true when it pressed.
    bool ReturnToBattle();

    static constexpr double kSecondsBetweenVisits = 30;  // game seconds from the end of one visit to the next

private:
    enum class Phase { None, Opening, Unlocking, Upgrading, Closing };

    // Presses towards buying on the shown screen; false when there is nothing left to buy.
    bool StepPurchase(bool unlock);
    bool Close();
    void End();

    Phase _phase = Phase::None;
    int _presses = 0;         // presses in this visit (a bounded number, then back to the battle)
    double _nextVisitAt = 0;  // game time before which no visit starts
};

}  // namespace Player
