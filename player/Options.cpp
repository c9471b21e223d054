/*
 * Turns the command line into an Options value in one pass, left to right, and holds the help text
 * that describes it. Each argument is matched against the known options; one that takes a value
 * also consumes the next argument, which is checked before a number, style or window size is
 * stored. The first bad argument ends the parse with a message in the result's error. Rules that
 * involve several options, such as what a replay excludes, run after the pass, so the order of
 * arguments doesn't matter to them.
 */
#include "player/Options.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace Player {

// The defaults and forms named here are written by hand, so a change to Options or to the parser
// has to be repeated in this text.
const char* Usage() {
    return "usage: brightkeep [options]\n"
           "  --headless            no window, fixed-step clock, as fast as it can run\n"
           "  --autoplay            a built-in player taps, merges, claims and upgrades\n"
           "  --autoplay=STYLE      plays only so much: idle (follows the tutorial, then only the\n"
           "                        end screens), tap, merge (taps and merges), upgrade (all)\n"
           "  --seconds N           stop after N game seconds\n"
           "  --frames N            stop after N frames\n"
           "  --report FILE         write a JSON summary at exit ('-' for stdout)\n"
           "  --data-dir DIR        stored settings, caches and analytics log live here\n"
           "  --scene NAME          start in this scene (after the global managers)\n"
           "  --screenshot FILE     write a PNG of the frame at --at SECONDS\n"
           "  --at SECONDS          when to take the screenshot (game seconds)\n"
           "  --seed N              seed for every random pick\n"
           "  --content DIR         content directory (default: the built-in one)\n"
           "  --window WxH          screen size in pixels (default 720x1280; shrunk to fit the display)\n"
           "  --dev                 development build: log channels speak, performance monitor shows\n"
           "  --record FILE         write a replay of the run (seed, build, store, every input by frame)\n"
           "  --replay FILE         play a recorded run back exactly (headless or in a window)\n"
           "  --help                this text\n";
}

namespace {

constexpr int kMinWindowSide = 64;
constexpr int kMaxWindowSide = 16384;

// True only when the whole text is one finite number: "1e3" gives 1000, "5s" fails because
// characters are left over. from_chars also accepts "inf" and "nan", and a NaN would slip past the
// caller's d < 0 test, hence isfinite.
bool ParseNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    const char* b = text.data();
    const char* e = b + text.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && std::isfinite(out);
}

// The type of out sets the range: 4294967296 read into a uint32_t is refused as out of range, not
// wrapped to 0. An unsigned type also refuses "-1", since from_chars takes a minus sign only for
// signed types.
template <class Int>
bool ParseInt(const std::string& text, Int& out) {
    if (text.empty()) return false;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

}  // namespace

// On an error the options hold whatever was read before it, so callers should look at error first.
// A repeated option overwrites its earlier value, and --help doesn't end the parse: a bad argument
// after it is still an error.
ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    bool windowGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return false;
            }
            // Moving i here makes the loop skip the value. The reference a stays bound to the
            // option's own element, so later messages still name the option.
            out = args[++i];
            return true;
        };
        // A path given empty would quietly mean the default (the real data directory, the built-in content).
        auto path = [&](std::string& out) -> bool {
            if (!value(out)) return false;
            if (out.empty()) {
                r.error = a + " needs a non-empty path";
                return false;
            }
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a.rfind("--autoplay=", 0) == 0) {
            // 11 is the length of "--autoplay=", the prefix just matched.
            const std::optional<AutoplayStyle> style = StyleNamed(std::string_view(a).substr(11));
            if (!style) {
                r.error = "--autoplay= expects idle, tap, merge or upgrade, got \"" + a.substr(11) + "\"";
                return r;
            }
            o.autoplay = true;
            o.autoplayStyle = *style;
        }
        else if (a == "--dev") o.dev = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--seconds" || a == "--at") {
            if (!value(v)) return r;
            double d;
            if (!ParseNumber(v, d) || d < 0) {
                r.error = a + " expects a number of seconds >= 0, got \"" + v + "\"";
                return r;
            }
            (a == "--seconds" ? o.seconds : o.screenshotAt) = d;
        } else if (a == "--frames") {
            if (!value(v)) return r;
            int64_t n;
            if (!ParseInt(v, n) || n < 0) {
                r.error = "--frames expects a whole number >= 0, got \"" + v + "\"";
                return r;
            }
            o.frames = n;
        } else if (a == "--seed") {
            if (!value(v)) return r;
            uint32_t n;
            // No test for negatives is needed, as the unsigned parse already refuses them.
            if (!ParseInt(v, n)) {
                r.error = "--seed expects a whole number from 0 to 4294967295, got \"" + v + "\"";
                return r;
            }
            o.seed = n;
        } else if (a == "--report") {
            if (!path(o.reportFile)) return r;
        } else if (a == "--data-dir") {
            if (!path(o.dataDir)) return r;
        } else if (a == "--scene") {
            // An empty name would quietly mean the default boot.
            if (!value(o.scene)) return r;
            if (o.scene.empty()) {
                r.error = "--scene needs a scene name";
                return r;
            }
        } else if (a == "--screenshot") {
            if (!path(o.screenshotFile)) return r;
        } else if (a == "--window") {
            if (!value(v)) return r;
            // Splits at the first x: "720x1280" gives 720 and 1280, while "720x" and "720x1280x2"
            // fail in the second number. The npos test must come first, because x + 1 would
            // otherwise wrap to 0.
            const size_t x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) ||
                w < kMinWindowSide || h < kMinWindowSide || w > kMaxWindowSide || h > kMaxWindowSide) {
                r.error = "--window expects WIDTHxHEIGHT, each from 64 to 16384 pixels, got \"" + v + "\"";
                return r;
            }
            o.windowWidth = w;
            o.windowHeight = h;
            // The sizes have defaults, so their values can't show whether the option was used; an
            // explicit 720x1280 still clashes with --replay.
            windowGiven = true;
        } else if (a == "--content") {
            if (!path(o.contentDir)) return r;
        } else if (a == "--record") {
            if (!path(o.recordFile)) return r;
        } else if (a == "--replay") {
            if (!path(o.replayFile)) return r;
        } else {
            // Stray words end here too, as does "--seed=5": only --autoplay has a form with an
            // equals sign.
            r.error = "unknown option \"" + a + "\"";
            return r;
        }
    }
    // A replay brings its own seed, scene, store, screen and length, and plays without the autoplayer.
    if (!o.replayFile.empty()) {
        // The optionals are tested for presence, not value, so --seed 0 clashes as well. With
        // several clashes, the first in this list is the one named.
        const char* clash = o.autoplay              ? "--autoplay"
                            : o.seed                ? "--seed"
                            : !o.scene.empty()      ? "--scene"
                            : o.seconds             ? "--seconds"
                            : o.frames              ? "--frames"
                            : windowGiven           ? "--window"
                            : !o.recordFile.empty() ? "--record"
                            : !o.dataDir.empty()    ? "--data-dir"
                                                    : nullptr;
        if (clash) {
            r.error = std::string("--replay plays the recorded run as it was: it takes no ") + clash;
            return r;
        }
    }
    // Headless play reads the time without checking that it is set, so a screenshot file must
    // always come with one. After this step, a time without a file can only come from --at, even
    // --at 0.
    if (!o.screenshotFile.empty() && !o.screenshotAt) o.screenshotAt = 0.0;
    if (o.screenshotAt && o.screenshotFile.empty()) {
        r.error = "--at needs --screenshot FILE";
        return r;
    }
    return r;
}

}  // namespace Player
