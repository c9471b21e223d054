/*
 * Reads an animator controller from JSON and checks it fully before an Animator gets to see it.
 * LoadFile passes the file's text to FromText, which parses it for FromJson, where Build fills the
 * controller in order of dependence: parameters, clips, state names, state details, any-state
 * transitions, default state. Names are turned into indices on the way, so stepping needs no
 * lookups. The first problem stops the work; Parser keeps its message with the place in the
 * document, and the caller gets nullptr and the text.
 */
#include "engine/animation/AnimatorController.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "engine/core/Fields.h"
#include "engine/core/Files.h"
#include "engine/core/JsonText.h"

namespace Engine {

// Returns the position in `parameters`, which is also the position of the value in an Animator, or
// -1. Build refuses duplicate names, so the first match is the only one in a parsed controller.
int AnimatorController::FindParameter(std::string_view n) const noexcept {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindState(std::string_view n) const noexcept {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindClip(std::string_view n) const noexcept {
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == n) return static_cast<int>(i);
    return -1;
}

// Never fails: a state without a clip, or an index out of range, has length 1. In a state without
// a clip, normalised time therefore counts seconds at speed 1, and an exit time of 2 means two
// seconds.
float AnimatorController::StateLength(int state) const noexcept {
    if (state < 0 || state >= static_cast<int>(states.size())) return 1;
    const int c = states[static_cast<size_t>(state)].clip;
    return c >= 0 ? clips[static_cast<size_t>(c)].length : 1.0f;
}

namespace {

using json = nlohmann::json;

// Parsing with a path for messages: "states[2].transitions[0]: …".
struct Parser {
    // Empty means no failure so far. Callers test it where a null result could mean either a
    // missing key or a wrong one.
    std::string error;

    // Keeps the first message, which is the cause, and always returns false so that a check can
    // fail and return in one statement.
    bool Fail(const std::string& where, const std::string& what) {
        if (error.empty()) error = where.empty() ? what : where + ": " + what;
        return false;
    }

    static std::string Describe(const json& j) { return DescribeJson(j, 40); }

    // Runs before the fields of an object are read: it makes sure that the value is an object, and
    // it refuses unknown keys, so that a misspelt optional key is an error instead of a silent
    // default.
    bool Keys(const json& j, const std::string& where, std::initializer_list<const char*> allowed) {
        if (!j.is_object()) return Fail(where, "expected an object, got " + Describe(j));
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            // Keys that begin with two slashes are notes by the content's author, with any value.
            if (k.rfind("//", 0) == 0) continue;
            bool ok = false;
            for (const char* a : allowed) ok |= k == a;
            if (!ok) {
                std::string known;
                for (const char* a : allowed) known += std::string(known.empty() ? "" : ", ") + a;
                return Fail(where, "unknown key \"" + k + "\" (known: " + known + ")");
            }
        }
        return true;
    }

    // A missing optional key leaves `out` as it was, so the caller's initial value is the default.
    // `required` asks only that the key exists; an empty text passes, and a caller that minds must
    // test for it.
    bool String(const json& j, const char* key, const std::string& where, std::string& out, bool required) {
        auto it = j.find(key);
        if (it == j.end()) return required ? Fail(where, std::string("missing \"") + key + "\"") : true;
        if (!it->is_string()) return Fail(where, std::string("\"") + key + "\": expected a text, got " + Describe(*it));
        out = it->get<std::string>();
        return true;
    }

    // Whole numbers are accepted as well. The key is optional here, and `out` keeps its value
    // without it; range checks are left to the caller.
    bool Number(const json& j, const char* key, const std::string& where, float& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_number()) return Fail(where, std::string("\"") + key + "\": expected a number, got " + Describe(*it));
        out = it->get<float>();
        return true;
    }

    bool Bool(const json& j, const char* key, const std::string& where, bool& out) {
        auto it = j.find(key);
        if (it == j.end()) return true;
        if (!it->is_boolean()) return Fail(where, std::string("\"") + key + "\": expected true or false, got " + Describe(*it));
        out = it->get<bool>();
        return true;
    }

    // Null stands both for a missing key, which is fine, and for a value of the wrong type, which
    // has set `error`; callers must tell the two apart by `error`. The pointer leads into `j` and
    // lives no longer than it.
    const json* Array(const json& j, const char* key, const std::string& where) {
        auto it = j.find(key);
        if (it == j.end()) return nullptr;
        if (!it->is_array()) {
            Fail(where, std::string("\"") + key + "\": expected an array, got " + Describe(*it));
            return nullptr;
        }
        return &*it;
    }
};

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Needs the parameters of `c` to be complete, as names are resolved to indices at once. A missing
// list is no error here; ParseTransitions decides whether a transition may do without conditions.
bool ParseConditions(Parser& p, const json& t, const std::string& where, const AnimatorController& c,
                     AnimatorTransition& out) {
    const json* conds = p.Array(t, "conditions", where);
    if (!p.error.empty()) return false;
    if (!conds) return true;
    for (size_t i = 0; i < conds->size(); ++i) {
        const json& cj = (*conds)[i];
        const std::string w = where + ".conditions[" + std::to_string(i) + "]";
        if (!p.Keys(cj, w, {"parameter", "mode", "threshold"})) return false;
        AnimatorCondition cond;
        std::string param, mode;
        if (!p.String(cj, "parameter", w, param, true) || !p.String(cj, "mode", w, mode, false) ||
            !p.Number(cj, "threshold", w, cond.threshold))
            return false;
        cond.parameter = c.FindParameter(param);
        if (cond.parameter < 0) return p.Fail(w, "unknown parameter \"" + param + "\"");
        const AnimatorParameterType type = c.parameters[static_cast<size_t>(cond.parameter)].type;
        // Bools and triggers may leave the mode out and mean "if". A float has no natural default,
        // so its empty mode finds no match below and is refused.
        if (mode.empty()) mode = type == AnimatorParameterType::Float ? "" : "if";
        static const std::pair<const char*, AnimatorConditionMode> kModes[] = {
            {"if", AnimatorConditionMode::If},           {"ifNot", AnimatorConditionMode::IfNot},
            {"greater", AnimatorConditionMode::Greater}, {"less", AnimatorConditionMode::Less},
            {"equals", AnimatorConditionMode::Equals},   {"notEqual", AnimatorConditionMode::NotEqual}};
        bool found = false;
        for (auto& [n, m] : kModes)
            if (mode == n) {
                cond.mode = m;
                found = true;
            }
        const bool boolMode = cond.mode == AnimatorConditionMode::If || cond.mode == AnimatorConditionMode::IfNot;
        // Refuses when "is a float" equals "is a bool mode": a float with "if" gives true == true,
        // a bool with "greater" false == false, while a bool with "ifNot" gives false == true and
        // passes. The last part narrows triggers to "if".
        if (!found || (type == AnimatorParameterType::Float) == boolMode || (type == AnimatorParameterType::Trigger &&
                                                                              cond.mode != AnimatorConditionMode::If))
            return p.Fail(w, "mode \"" + mode + "\" does not suit the " +
                                 (type == AnimatorParameterType::Float ? std::string("float parameter (use greater, less, equals or notEqual)")
                                  : type == AnimatorParameterType::Bool ? std::string("bool parameter (use if or ifNot)")
                                                                        : std::string("trigger parameter (use if)")) +
                                 " \"" + param + "\"");
        out.conditions.push_back(cond);
    }
    return true;
}

// Used for the lists of states and for the any-state list. All state names must be known
// beforehand, since destinations are resolved here. The order of the list is kept, and it decides
// which of several eligible transitions is taken.
bool ParseTransitions(Parser& p, const json* list, const std::string& where, const AnimatorController& c,
                      std::vector<AnimatorTransition>& out, bool anyState) {
    // No list is fine when the key was missing, but a failure when Array found something other
    // than an array.
    if (!list) return p.error.empty();
    for (size_t i = 0; i < list->size(); ++i) {
        const json& t = (*list)[i];
        const std::string w = where + "[" + std::to_string(i) + "]";
        // canTransitionToSelf is accepted only on any-state transitions, the one kind for which
        // the Animator looks at it.
        if (anyState ? !p.Keys(t, w, {"to", "conditions", "exitTime", "canTransitionToSelf"})
                     : !p.Keys(t, w, {"to", "conditions", "exitTime"}))
            return false;
        AnimatorTransition tr;
        std::string to;
        if (!p.String(t, "to", w, to, true)) return false;
        tr.destination = c.FindState(to);
        if (tr.destination < 0) return p.Fail(w, "unknown state \"" + to + "\"");
        // Presence of the key is what makes it an exit-time transition, so an exit time of 0
        // differs from none.
        if (t.contains("exitTime")) {
            tr.hasExitTime = true;
            if (!p.Number(t, "exitTime", w, tr.exitTime)) return false;
            // Written as a negated comparison so that a value that is not a number fails too.
            if (!(tr.exitTime >= 0)) return p.Fail(w, "\"exitTime\" must be 0 or more");
        }
        if (!p.Bool(t, "canTransitionToSelf", w, tr.canTransitionToSelf)) return false;
        if (!ParseConditions(p, t, w, c, tr)) return false;
        if (!tr.hasExitTime && tr.conditions.empty())
            return p.Fail(w, "a transition needs conditions or an exitTime (it would be taken at once, every time)");
        out.push_back(std::move(tr));
    }
    return true;
}

// On failure `c` is left half filled and must be thrown away, as FromJson does. The sections have
// to be read in this order: states refer to clips and parameters, and transitions to all states.
bool Build(Parser& p, const json& j, AnimatorController& c) {
    if (!p.Keys(j, "", {"name", "parameters", "clips", "states", "defaultState", "anyState"})) return false;
    if (!p.String(j, "name", "", c.name, false)) return false;

    if (const json* params = p.Array(j, "parameters", "")) {
        for (size_t i = 0; i < params->size(); ++i) {
            const json& pj = (*params)[i];
            const std::string w = "parameters[" + std::to_string(i) + "]";
            if (!p.Keys(pj, w, {"name", "type", "default"})) return false;
            AnimatorParameter par;
            std::string type;
            if (!p.String(pj, "name", w, par.name, true) || !p.String(pj, "type", w, type, true)) return false;
            if (type == "float") par.type = AnimatorParameterType::Float;
            else if (type == "bool") par.type = AnimatorParameterType::Bool;
            else if (type == "trigger") par.type = AnimatorParameterType::Trigger;
            else return p.Fail(w, "type \"" + type + "\" is not float, bool or trigger");
            // How the default is read depends on the type: a number for floats, true or false for
            // the others, stored as 1 or 0. A trigger with default true starts out set.
            if (auto d = pj.find("default"); d != pj.end()) {
                if (par.type == AnimatorParameterType::Float) {
                    if (!p.Number(pj, "default", w, par.defaultValue)) return false;
                } else {
                    bool b = false;
                    if (!p.Bool(pj, "default", w, b)) return false;
                    par.defaultValue = b ? 1.0f : 0.0f;
                }
            }
            // A second parameter of the same name could never be reached, because lookups stop at
            // the first.
            if (c.FindParameter(par.name) >= 0) return p.Fail(w, "parameter \"" + par.name + "\" is defined twice");
            c.parameters.push_back(std::move(par));
        }
    } else if (!p.error.empty()) return false;

    if (const json* clips = p.Array(j, "clips", "")) {
        for (size_t i = 0; i < clips->size(); ++i) {
            const json& cj = (*clips)[i];
            const std::string w = "clips[" + std::to_string(i) + "]";
            if (!p.Keys(cj, w, {"name", "length", "loop", "pose", "events"})) return false;
            AnimationClip clip;
            if (!p.String(cj, "name", w, clip.name, true) || !p.Number(cj, "length", w, clip.length) ||
                !p.Bool(cj, "loop", w, clip.loop) || !p.String(cj, "pose", w, clip.pose, false))
                return false;
            // The Animator divides by the length to turn seconds into normalised time, so 0 must
            // not get through.
            if (!(clip.length > 0)) return p.Fail(w, "\"length\" must be more than 0 seconds");
            // Without a pose of its own, a clip named "Walk" uses "walk".
            if (clip.pose.empty()) clip.pose = Lower(clip.name);
            if (const json* evs = p.Array(cj, "events", w)) {
                for (size_t e = 0; e < evs->size(); ++e) {
                    const json& ej = (*evs)[e];
                    const std::string we = w + ".events[" + std::to_string(e) + "]";
                    if (!p.Keys(ej, we, {"time", "function"})) return false;
                    AnimationEvent ev;
                    if (!p.Number(ej, "time", we, ev.time) || !p.String(ej, "function", we, ev.function, true)) return false;
                    // Playback looks for an event of pass k between k and k + 1, which holds only
                    // within this range.
                    if (!(ev.time >= 0 && ev.time <= 1)) return p.Fail(we, "\"time\" is normalised: 0 to 1");
                    if (ev.function.empty()) return p.Fail(we, "\"function\" is empty");
                    clip.events.push_back(std::move(ev));
                }
            } else if (!p.error.empty()) return false;
            // RunTo stops at the first event beyond its target. With events authored at 0.8 and
            // 0.2, a run to 0.5 would stop at 0.8 and miss the one at 0.2. The stable sort keeps
            // events of equal time in authored order.
            std::stable_sort(clip.events.begin(), clip.events.end(),
                             [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
            if (c.FindClip(clip.name) >= 0) return p.Fail(w, "clip \"" + clip.name + "\" is defined twice");
            c.clips.push_back(std::move(clip));
        }
    } else if (!p.error.empty()) return false;

    const json* states = p.Array(j, "states", "");
    if (!p.error.empty()) return false;
    if (!states || states->empty()) return p.Fail("", "a controller needs at least one state in \"states\"");
    // Names first, so transitions may point forward.
    for (size_t i = 0; i < states->size(); ++i) {
        const json& sj = (*states)[i];
        const std::string w = "states[" + std::to_string(i) + "]";
        if (!p.Keys(sj, w, {"name", "clip", "speed", "speedParameter", "transitions"})) return false;
        AnimatorState st;
        if (!p.String(sj, "name", w, st.name, true)) return false;
        if (c.FindState(st.name) >= 0) return p.Fail(w, "state \"" + st.name + "\" is defined twice");
        c.states.push_back(std::move(st));
    }
    // The second pass fills in the details. `states` no longer grows, so the reference `st` stays
    // valid, and entry i of the document is still entry i of the controller.
    for (size_t i = 0; i < states->size(); ++i) {
        const json& sj = (*states)[i];
        const std::string w = "states[" + std::to_string(i) + "]";
        AnimatorState& st = c.states[i];
        std::string clip, speedParam;
        if (!p.String(sj, "clip", w, clip, false) || !p.Number(sj, "speed", w, st.speed) ||
            !p.String(sj, "speedParameter", w, speedParam, false))
            return false;
        // 0 is allowed: the state then stands still and can be left only by transitions that need
        // no further time.
        if (!(st.speed >= 0)) return p.Fail(w, "\"speed\" must be 0 or more");
        if (!clip.empty()) {
            st.clip = c.FindClip(clip);
            if (st.clip < 0) return p.Fail(w, "unknown clip \"" + clip + "\"");
        }
        // Must be a float because its value is used as a factor of the playback speed; the type is
        // checked here since EffectiveSpeed does not check it.
        if (!speedParam.empty()) {
            st.speedParameter = c.FindParameter(speedParam);
            if (st.speedParameter < 0 || c.parameters[static_cast<size_t>(st.speedParameter)].type != AnimatorParameterType::Float)
                return p.Fail(w, "\"speedParameter\": \"" + speedParam + "\" is not a float parameter");
        }
        const json* trs = p.Array(sj, "transitions", w);
        if (!ParseTransitions(p, trs, w + ".transitions", c, st.transitions, false)) return false;
    }
    const json* any = p.Array(j, "anyState", "");
    if (!ParseTransitions(p, any, "anyState", c, c.anyStateTransitions, true)) return false;

    std::string def;
    if (!p.String(j, "defaultState", "", def, false)) return false;
    // A missing or empty default leaves the controller's initial defaultState in place.
    if (!def.empty()) {
        c.defaultState = c.FindState(def);
        if (c.defaultState < 0) return p.Fail("", "\"defaultState\": unknown state \"" + def + "\"");
    }
    return true;
}

}  // namespace

// `error` is written only on failure, so callers should judge by the returned pointer. The
// controller is handed out as const, which lets many animators share one while each keeps its own
// values and time.
std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const json& j, const std::string& source,
                                                                      std::string& error) {
    auto c = std::make_shared<AnimatorController>();
    c->source = source;
    Parser p;
    if (!Build(p, j, *c)) {
        error = source + ": " + p.error;
        return nullptr;
    }
    // Without a name in the document the source serves as one.
    if (c->name.empty()) c->name = source;
    return c;
}

// A syntax problem is reported here with the source in front; problems of content get the same
// prefix in FromJson.
std::shared_ptr<const AnimatorController> AnimatorController::FromText(std::string_view text, const std::string& source,
                                                                      std::string& error) {
    json j;
    std::string problem;
    if (!ParseJsonText(text, j, problem, true)) {
        error = source + ": " + problem;
        return nullptr;
    }
    return FromJson(j, source, error);
}

// `filePath` is what gets opened, while `source` is the name that messages and the controller
// carry. A missing file and a refused one give different messages, and both end in nullptr.
std::shared_ptr<const AnimatorController> AnimatorController::LoadFile(const std::string& filePath,
                                                                      const std::string& source, std::string& error) {
    std::string text, problem;
    switch (Files::ReadRegularFile(filePath, Files::kMaxContentFileBytes, text, problem)) {
        case Files::ReadStatus::Ok: return FromText(text, source, error);
        case Files::ReadStatus::NotFound: error = source + ": no such file (" + filePath + ")"; break;
        case Files::ReadStatus::Refused: error = source + ": " + problem; break;
    }
    return nullptr;
}

}  // namespace Engine
