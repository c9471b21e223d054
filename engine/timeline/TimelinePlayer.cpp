/*
 * Turns elapsed seconds into marker calls. Advance works out a target time, FireMarkersUpTo walks
 * the sorted marker indices up to it, and the wrap mode then decides what happens at the end. The
 * index list, its source asset and the cursor belong together, so replacing the list calls for a
 * SeekCursor. Listeners can re-enter the control methods mid-walk, which the epoch and the state
 * reveal.
 */
#include "engine/timeline/TimelinePlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/timeline/TimelineSystem.h"

namespace Engine {

namespace {
// A loop shorter than a frame fires every pass, up to this many per frame.
constexpr int kMaxLoopPassesPerAdvance = 1000;
}  // namespace

BK_REGISTER_TYPE(TimelinePlayer, "TimelinePlayer") {
    RegisterEnumNames<DirectorWrapMode>(
        {{"Hold", DirectorWrapMode::Hold}, {"Loop", DirectorWrapMode::Loop}, {"None", DirectorWrapMode::None}});
    RegisterEnumNames<DirectorUpdateMode>(
        {{"GameTime", DirectorUpdateMode::GameTime}, {"UnscaledGameTime", DirectorUpdateMode::UnscaledGameTime}});
    t.Field("playableAsset", &TimelinePlayer::playableAsset)
        .Field("autoPlay", &TimelinePlayer::autoPlay)
        .Field("wrapMode", &TimelinePlayer::wrapMode)
        .Field("timeUpdateMode", &TimelinePlayer::timeUpdateMode);
}

double TimelinePlayer::duration() const noexcept {
    return playableAsset && std::isfinite(playableAsset->duration) ? std::max(0.0, playableAsset->duration) : 0.0;
}

// ---- control ------------------------------------------------------------------------

void TimelinePlayer::Play() {
    if (!playableAsset) {
        Log::Error("TimelinePlayer on \"" + (gameObject() ? gameObject()->Path() : std::string("?")) +
                   "\": Play without a timeline; set playableAsset first");
        return;
    }
    if (_state == PlayState::Playing) return;
    // Resuming keeps the cursor and the epoch, so a listener that pauses and plays again does not
    // cut short the walk it was called from.
    if (_state == PlayState::Paused) {
        _state = PlayState::Playing;
        return;
    }
    ++_epoch;
    _order = playableAsset->MarkerOrder();
    _orderOf = playableAsset;
    _state = PlayState::Playing;
    SeekCursor();
}

void TimelinePlayer::Play(TimelineAsset* asset) {
    playableAsset = asset;
    _state = PlayState::Stopped;  // a switch, not a stop: no `stopped` event
    _time = 0;
    ++_epoch;
    Play();
}

void TimelinePlayer::Pause() {
    if (_state == PlayState::Playing) _state = PlayState::Paused;
}

void TimelinePlayer::Resume() {
    if (_state == PlayState::Paused) _state = PlayState::Playing;
}

void TimelinePlayer::Stop() {
    if (_state == PlayState::Stopped) return;
    _state = PlayState::Stopped;
    _time = 0;
    _cursor = 0;
    ++_epoch;
    // Raised last, so a listener that calls Play here is not undone by the resets above.
    RaiseStopped();
}

void TimelinePlayer::SetTime(double t) {
    if (!std::isfinite(t)) return;
    _time = std::clamp(t, 0.0, duration());
    ++_epoch;
    SeekCursor();
}

void TimelinePlayer::SeekCursor() {
    if (!_orderOf) {
        _cursor = 0;
        return;
    }
    const auto& markers = _orderOf->markers;
    // The strict comparison leaves a marker exactly at the playhead still to fire: with markers at
    // 0.5 and 2.0 and a time of 2.0, the cursor ends at 1.
    _cursor = 0;
    while (_cursor < _order.size() && _order[_cursor] < markers.size() && markers[_order[_cursor]].time < _time) ++_cursor;
}

// ---- playback -------------------------------------------------------------------------

void TimelinePlayer::Advance(double dt) {
    if (_state != PlayState::Playing || !playableAsset) return;
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    if (_orderOf != playableAsset) {  // the asset was swapped while playing
        _order = playableAsset->MarkerOrder();
        _orderOf = playableAsset;
        SeekCursor();
    }
    const double end = duration();
    // May lie past the end: at 2.5 in a 3.0 second loop, a delta of 1.0 gives 3.5; the first pass
    // fires up to 3.0, the second up to 0.5.
    double target = _time + dt;
    int passes = 0;
    for (;;) {
        // On false a listener has changed playback, and writing the time here would overwrite its
        // choice.
        if (!FireMarkersUpTo(std::min(target, end))) return;
        if (target < end) {
            _time = target;
            return;
        }
        switch (wrapMode) {
            case DirectorWrapMode::Hold: _time = end; return;
            case DirectorWrapMode::None:
                _time = end;
                Stop();
                return;
            case DirectorWrapMode::Loop:
                // Subtracting a zero length would never bring the target below the end, so the
                // loop would not finish.
                if (end <= 0) {
                    _time = 0;
                    return;
                }
                target -= end;
                // At the cap the remaining whole passes are dropped, which leaves less than one
                // length and makes the next pass the last.
                if (++passes >= kMaxLoopPassesPerAdvance) target = std::fmod(target, end);
                _time = 0;
                _cursor = 0;
                break;
        }
    }
}

bool TimelinePlayer::FireMarkersUpTo(double limit) {
    const uint64_t epoch = _epoch;
    const bool live = isEnabledInScene();
    while (_cursor < _order.size()) {
        const auto& markers = _orderOf->markers;
        const size_t index = _order[_cursor];
        if (index >= markers.size()) {  // the asset lost markers since Play
            ++_cursor;
            continue;
        }
        if (markers[index].time > limit) break;
        // Moved on before the call, so a listener's SetTime keeps its cursor and a marker that
        // pauses playback is not fired again on resuming.
        ++_cursor;
        const TimelineMarker marker = markers[index];  // listeners may edit the asset
        _time = std::max(_time, marker.time);
        // Pause does not bump the epoch, so the state is tested too; the enabled test applies only
        // if the player was enabled when the walk began.
        const bool playingOn = markerReached.InvokeWhile(
            [&] { return _epoch == epoch && _state == PlayState::Playing && (!live || isEnabledInScene()); }, *this,
            marker);
        if (!playingOn) return false;
    }
    return true;
}

void TimelinePlayer::RaiseStopped() { stopped.Invoke(*this); }

// ---- lifecycle ---------------------------------------------------------------------------

void TimelinePlayer::OnCreate() {
    if (autoPlay && playableAsset) Play();
}

void TimelinePlayer::OnEnabled() { World::Current().GetSystem<TimelineSystem>().Register(this); }

void TimelinePlayer::OnDisabled() {
    if (TimelineSystem* system = World::Current().FindSystem<TimelineSystem>()) system->Unregister(this);
}

}  // namespace Engine
