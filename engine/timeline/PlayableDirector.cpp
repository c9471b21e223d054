/*
 * Moves a playhead along a timeline asset and calls listeners for the markers it passes. Play
 * takes the markers' time order as a list of indices, Advance works out how far to go, and
 * FireMarkersUpTo walks a cursor through that list. Listeners run in the middle of the walk and
 * may call back into the same object. For that reason a fresh Play, Stop and SetTime bump an epoch
 * that the walk compares after each call.
 */
#include "engine/timeline/PlayableDirector.h"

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

BK_REGISTER_TYPE(PlayableDirector, "PlayableDirector") {
    RegisterEnumNames<DirectorWrapMode>(
        {{"Hold", DirectorWrapMode::Hold}, {"Loop", DirectorWrapMode::Loop}, {"None", DirectorWrapMode::None}});
    RegisterEnumNames<DirectorUpdateMode>(
        {{"GameTime", DirectorUpdateMode::GameTime}, {"UnscaledGameTime", DirectorUpdateMode::UnscaledGameTime}});
    t.Field("playableAsset", &PlayableDirector::playableAsset)
        .Field("playOnAwake", &PlayableDirector::playOnAwake)
        .Field("wrapMode", &PlayableDirector::wrapMode)
        .Field("timeUpdateMode", &PlayableDirector::timeUpdateMode);
}


// A missing asset or a NaN or infinite length counts as 0, and a negative one is raised to 0, so
// SetTime can clamp against the result.
double PlayableDirector::duration() const noexcept {
    return playableAsset && std::isfinite(playableAsset->duration) ? std::max(0.0, playableAsset->duration) : 0.0;
}

// ---- control ------------------------------------------------------------------------

void PlayableDirector::Play() {
    if (!playableAsset) {
        Log::Error("PlayableDirector on \"" + (gameObject() ? gameObject()->Path() : std::string("?")) +
                   "\": Play without a timeline; set playableAsset first");
        return;
    }
    if (_state == PlayState::Playing) return;
    // Resuming keeps the cursor, so markers fired before the pause do not fire again.
    if (_state == PlayState::Paused) {
        _state = PlayState::Playing;
        return;
    }
    ++_epoch;
    _order = playableAsset->MarkerOrder();
    _orderOf = playableAsset;
    _state = PlayState::Playing;
    // _time is not reset here: a SetTime made while stopped chooses the starting point, and the
    // cursor has to follow it.
    SeekCursor();
}

void PlayableDirector::Play(TimelineAsset* asset) {
    playableAsset = asset;
    // Must come before Play(), which does nothing while Playing and merely resumes while Paused.
    _state = PlayState::Stopped;  // a switch, not a stop: no `stopped` event
    _time = 0;
    ++_epoch;
    Play();
}

void PlayableDirector::Pause() {
    if (_state == PlayState::Playing) _state = PlayState::Paused;
}

void PlayableDirector::Resume() {
    if (_state == PlayState::Paused) _state = PlayState::Playing;
}

void PlayableDirector::Stop() {
    if (_state == PlayState::Stopped) return;
    _state = PlayState::Stopped;
    _time = 0;
    _cursor = 0;
    ++_epoch;
    // Raised last, so listeners see the reset state and a Play made by one of them is not undone
    // here.
    RaiseStopped();
}

void PlayableDirector::SetTime(double t) {
    if (!std::isfinite(t)) return;
    _time = std::clamp(t, 0.0, duration());
    ++_epoch;
    SeekCursor();
}

// Skips markers strictly before _time, so one exactly at the playhead is still due: with markers
// at 0.5, 1 and 2 and _time at 1, the cursor lands on 1.
void PlayableDirector::SeekCursor() {
    if (!_orderOf) {
        _cursor = 0;
        return;
    }
    const auto& markers = _orderOf->markers;
    _cursor = 0;
    while (_cursor < _order.size() && _order[_cursor] < markers.size() && markers[_order[_cursor]].time < _time) ++_cursor;
}

// ---- playback -------------------------------------------------------------------------

void PlayableDirector::Advance(double dt) {
    if (_state != PlayState::Playing || !playableAsset) return;
    // A bad step becomes 0 instead of ending the call, so markers due at the current time still
    // fire.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    if (_orderOf != playableAsset) {  // the asset was swapped while playing
        _order = playableAsset->MarkerOrder();
        _orderOf = playableAsset;
        SeekCursor();
    }
    const double end = duration();
    double target = _time + dt;
    int passes = 0;
    for (;;) {
        // False means a listener changed playback, so neither _time nor the state may be touched
        // afterwards.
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
                // Subtracting a length of 0 would never bring target below end. The cursor is left
                // alone, so markers at 0 do not fire again each frame.
                if (end <= 0) {
                    _time = 0;
                    return;
                }
                target -= end;
                if (++passes >= kMaxLoopPassesPerAdvance) target = std::fmod(target, end);
                _time = 0;
                _cursor = 0;
                break;
        }
    }
}

bool PlayableDirector::FireMarkersUpTo(double limit) {
    const uint64_t epoch = _epoch;
    // Remembered so that only a change from active to inactive during the walk ends it.
    const bool live = isActiveAndEnabled();
    while (_cursor < _order.size()) {
        const auto& markers = _orderOf->markers;
        const size_t index = _order[_cursor];
        if (index >= markers.size()) {  // the asset lost markers since Play
            ++_cursor;
            continue;
        }
        if (markers[index].time > limit) break;
        // Moved on before the listeners run, so a pause does not repeat this marker and a cursor
        // set by SetTime is kept.
        ++_cursor;
        const TimelineMarker marker = markers[index];  // listeners may edit the asset
        _time = std::max(_time, marker.time);
        std::erase_if(markerReached, [](const MarkerListener& l) { return l.IsDead(); });
        // Iterating a copy stays valid when a listener adds or removes entries; added ones are
        // first called for a later marker.
        const std::vector<MarkerListener> listeners = markerReached;
        for (const MarkerListener& l : listeners) {
            l(*this, marker);
            if (_epoch != epoch || _state != PlayState::Playing || (live && !isActiveAndEnabled())) return false;
        }
    }
    return true;
}

void PlayableDirector::RaiseStopped() {
    std::erase_if(stopped, [](const StoppedListener& l) { return l.IsDead(); });
    // Unlike the marker walk, this calls each copied entry even if an earlier one starts playback
    // again.
    const std::vector<StoppedListener> listeners = stopped;
    for (const StoppedListener& l : listeners) l(*this);
}

// ---- lifecycle ---------------------------------------------------------------------------

void PlayableDirector::OnCreate() {
    if (playOnAwake && playableAsset) Play();
}

void PlayableDirector::OnEnable() { World::Current().GetSystem<TimelineSystem>().Register(this); }

void PlayableDirector::OnDisable() {
    if (TimelineSystem* system = World::Current().FindSystem<TimelineSystem>()) system->Unregister(this);
}

}  // namespace Engine
