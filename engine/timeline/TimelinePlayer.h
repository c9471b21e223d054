// Plays a TimelineAsset: a playhead that moves with game time (or unscaled
// time) and calls listeners as it passes markers.
//
// Rules.
// - Each marker fires once per play (once per pass when looping), in time
//   order, even when one frame jumps past several of them; a marker fires
//   when the playhead reaches or passes its time, so markers at 0 fire on
//   the first frame after Play. While a listener runs, `time()` reads the
//   marker's time.
// - A listener may Pause, Stop, Play, SetTime or disable the director; the
//   rest of that frame's markers then wait (or never come, after Stop).
// - At the end: Hold keeps the playhead on the last moment and stays
//   Playing; Loop starts over (markers fire again); None stops, which resets
//   the playhead and raises `stopped`. `Stop()` raises `stopped` too.
// - Stop resets the time to 0; Pause keeps it; Play after Pause resumes.
// - The asset's markers are read when playback starts from Stopped.
// - Disabled directors do not advance. The TimelineSystem advances enabled
//   directors in the Timelines step (Frame.h).
//
// Content:
//   { "type": "TimelinePlayer", "fields": { "playableAsset": "data/timelines/red_collapse.json",
//     "autoPlay": false, "wrapMode": "None" } }
#pragma once

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/SceneObject.h"
#include "engine/timeline/TimelineAsset.h"

namespace Engine {

enum class DirectorWrapMode : int { Hold = 0, Loop = 1, None = 2 };
enum class DirectorUpdateMode : int { GameTime = 0, UnscaledGameTime = 1 };
enum class PlayState : int { Stopped = 0, Playing = 1, Paused = 2 };

class TimelinePlayer final : public Behaviour<TimelinePlayer> {
public:
    using MarkerEvent = Event<TimelinePlayer&, const TimelineMarker&>;
    using StoppedEvent = Event<TimelinePlayer&>;
    using MarkerListener = MarkerEvent::Listener;
    using StoppedListener = StoppedEvent::Listener;

    TimelinePlayer() = default;

    TimelineAsset* playableAsset = nullptr;                         // the timeline to play
    bool autoPlay = true;                                        // Play at creation (if an asset is set)
    DirectorWrapMode wrapMode = DirectorWrapMode::Hold;             // what happens at the end
    DirectorUpdateMode timeUpdateMode = DirectorUpdateMode::GameTime;  // game (scaled) or unscaled seconds

    // Called for each marker passed; listeners present when a marker fires are called.
    MarkerEvent markerReached;
    // Called when playback stops: Stop(), or the end with wrap mode None.
    StoppedEvent stopped;

    // Stopped: start at time() (0 after a Stop); Paused: resume; Playing: nothing.
    void Play();
    // Switches to `asset` and plays it from the start.
    void Play(TimelineAsset* asset);
    void Pause();
    void Resume();
    void Stop();

    [[nodiscard]] PlayState state() const noexcept { return _state; }
    [[nodiscard]] double time() const noexcept { return _time; }
    // Moves the playhead without firing the markers jumped over; markers at
    // or after `t` fire when reached.
    void SetTime(double t);
    // The asset's duration in seconds (0 without an asset).
    [[nodiscard]] double duration() const noexcept;

    // Moves the playhead by `dt` seconds when Playing (the TimelineSystem calls this).
    void Advance(double dt);

protected:
    void OnCreate() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    // Fires markers up to and including `limit`; false when a listener changed playback.
    bool FireMarkersUpTo(double limit);
    void SeekCursor();
    void RaiseStopped();

    PlayState _state = PlayState::Stopped;
    double _time = 0;                   // seconds on the timeline
    std::vector<size_t> _order;         // marker indices by time, taken at Play
    const TimelineAsset* _orderOf = nullptr;
    size_t _cursor = 0;                 // next entry of _order to fire
    uint64_t _epoch = 0;                // bumped by every Play/Stop/SetTime, to notice listener changes
};

}  // namespace Engine
