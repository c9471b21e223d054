#include "engine/core/JsonText.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_set>
#include <vector>

namespace Engine {

namespace {

std::string LineAndColumn(std::string_view text, size_t at) {
    at = std::min(at, text.size());
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Where the nesting first passes the limit, or npos. Strings (and comments,
// when allowed) are skipped, so brackets inside them do not count; malformed
// text is left to the parser.
size_t FindTooDeep(std::string_view text, bool allowComments) {
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (allowComments && c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (allowComments && c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            if (end == std::string_view::npos) return std::string_view::npos;
            i = end + 1;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonNesting) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string_view::npos;
}

}  // namespace

bool ParseJsonText(std::string_view text, nlohmann::json& out, std::string& error, bool allowComments) {
    if (const size_t at = FindTooDeep(text, allowComments); at != std::string_view::npos) {
        error = "JSON nested deeper than " + std::to_string(kMaxJsonNesting) + " levels at " + LineAndColumn(text, at);
        return false;
    }
    // A key given twice would quietly mean its last value: refused, by name.
    struct DuplicateKey {
        std::string key;
    };
    // Objects in content hold a handful of keys, where a scan beats a set; a
    // large one (hostile or generated) switches to a set so it stays linear.
    struct Keys {
        std::vector<std::string> few;
        std::unordered_set<std::string> many;
        bool Add(const std::string& key) {
            if (few.size() < 16) {
                if (std::find(few.begin(), few.end(), key) != few.end()) return false;
                few.push_back(key);
                return true;
            }
            if (many.empty()) many.insert(few.begin(), few.end());
            return many.insert(key).second;
        }
    };
    std::vector<Keys> keysOfOpenObjects;
    const nlohmann::json::parser_callback_t refuseDuplicates = [&](int, nlohmann::json::parse_event_t event,
                                                                   nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start) {
            keysOfOpenObjects.emplace_back();
        } else if (event == Event::object_end) {
            keysOfOpenObjects.pop_back();
        } else if (event == Event::key && !keysOfOpenObjects.empty()) {
            const std::string& key = parsed.get_ref<const std::string&>();
            if (!keysOfOpenObjects.back().Add(key)) throw DuplicateKey{key};
        }
        return true;
    };
    try {
        out = nlohmann::json::parse(text.begin(), text.end(), refuseDuplicates, true, allowComments);
    } catch (const DuplicateKey& d) {
        error = "malformed JSON: the key \"" + d.key + "\" appears twice in one object";
        return false;
    } catch (const nlohmann::json::parse_error& e) {
        std::string detail = e.what();
        if (size_t p = detail.find("parse error"); p != std::string::npos) {
            if (size_t colon = detail.find(": ", p); colon != std::string::npos) detail = detail.substr(colon + 2);
        }
        // The byte the parser stopped at.
        error = "malformed JSON at " + LineAndColumn(text, e.byte == 0 ? 0 : e.byte - 1) + ": " + detail;
        return false;
    } catch (const nlohmann::json::exception& e) {
        // A number too large for a double ("1e999") is reported as out of range, without a place.
        std::string detail = e.what();
        if (size_t p = detail.find("] "); p != std::string::npos) detail = detail.substr(p + 2);
        error = "malformed JSON: " + detail;
        return false;
    }
    return true;
}

}  // namespace Engine
