// How much of the game the built-in player plays (--autoplay=STYLE).
//
// Every style follows the tutorial's lessons (each freezes the game until it
// is done) and presses the end screens' buttons, so a run goes on from match
// to match; between lessons and after the tutorial each style does only what
// it names, for measuring what a kind of player reaches:
//   idle     nothing more: the cards' idle timers fight alone
//   tap      taps the field
//   merge    taps and merges equal warriors
//   upgrade  taps, merges, buys hand levels with gold and spends gems on the
//            upgrade screen: the whole game, what plain --autoplay plays
#pragma once

#include <optional>
#include <string_view>

namespace Player {

enum class AutoplayStyle { Idle, Tap, Merge, Upgrade };

[[nodiscard]] constexpr bool Taps(AutoplayStyle s) noexcept { return s != AutoplayStyle::Idle; }
[[nodiscard]] constexpr bool Merges(AutoplayStyle s) noexcept { return s == AutoplayStyle::Merge || s == AutoplayStyle::Upgrade; }
[[nodiscard]] constexpr bool Upgrades(AutoplayStyle s) noexcept { return s == AutoplayStyle::Upgrade; }

[[nodiscard]] constexpr const char* NameOf(AutoplayStyle s) noexcept {
    switch (s) {
        case AutoplayStyle::Idle: return "idle";
        case AutoplayStyle::Tap: return "tap";
        case AutoplayStyle::Merge: return "merge";
        case AutoplayStyle::Upgrade: return "upgrade";
    }
    return "upgrade";
}

[[nodiscard]] inline std::optional<AutoplayStyle> StyleNamed(std::string_view name) noexcept {
    for (AutoplayStyle s : {AutoplayStyle::Idle, AutoplayStyle::Tap, AutoplayStyle::Merge, AutoplayStyle::Upgrade})
        if (name == NameOf(s)) return s;
    return std::nullopt;
}

}  // namespace Player
