/*
 * Keeps the enabled players as raw pointers and hands each its frame delta. A player may leave the
 * list while Run is walking it, so removal then only blanks its slot and the pass cleans up at the
 * end.
 */
#include "engine/timeline/TimelineSystem.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/timeline/TimelinePlayer.h"

namespace Engine {

void TimelineSystem::Register(TimelinePlayer* director) {
    if (std::find(_directors.begin(), _directors.end(), director) == _directors.end()) _directors.push_back(director);
}

void TimelineSystem::Unregister(TimelinePlayer* director) {
    auto it = std::find(_directors.begin(), _directors.end(), director);
    if (it == _directors.end()) return;
    if (_running) {
        *it = nullptr;  // compacted after the pass
        _holes = true;
    } else {
        _directors.erase(it);
    }
}

void TimelineSystem::Run(FrameStep) {
    _running = true;
    const size_t count = _directors.size();  // directors enabled during the pass start next frame
    for (size_t i = 0; i < count; ++i) {
        // Read by index each time, since a Register during the pass may reallocate the list and
        // invalidate iterators.
        TimelinePlayer* d = _directors[i];
        if (!d) continue;
        const double dt = d->timeUpdateMode == DirectorUpdateMode::UnscaledGameTime ? Time::unscaledFrameDelta() : Time::frameDelta();
        d->Advance(dt);
    }
    _running = false;
    if (_holes) {
        std::erase(_directors, nullptr);
        _holes = false;
    }
}

}  // namespace Engine
