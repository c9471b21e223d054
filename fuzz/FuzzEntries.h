// Entry points of the fuzz targets: each takes one input as the game would
// take it from outside, runs it through the real loader and tears down what
// it made. The libFuzzer targets (fuzz/FuzzTarget.cpp, built by scripts/fuzz
// with clang) and the corpus replay in the normal test build call the same
// functions, so an input that once crashed stays a test.
//
// An entry returns normally for any input: bad input is an expected error.
// A broken invariant (a settings round trip that changes the entries) aborts,
// which the fuzzer reports like a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Fuzzing {

// The input as a scene file, a template file and a data asset file, each
// loaded by a fresh content database over a copy of the game's content (so
// it may refer to the real templates and assets), then destroyed.
void ContentFile(const uint8_t* data, size_t size);
// The input as a stored settings file: parsed; what parses writes back to
// text that parses to the same entries.
void SettingsFile(const uint8_t* data, size_t size);
// The input as stored settings journal lines and as a data folder (a
// snapshot and journal segments): a decoded line re-encodes to the same
// changes, and a store opened on the folder, closed (compacting it) and
// opened again holds the same entries, before and after writes.
void SettingsJournal(const uint8_t* data, size_t size);
// The input as the asset catalogue.
void CatalogueFile(const uint8_t* data, size_t size);
// The input as an animator controller; a controller that loads is played on
// an object for a few frames with its parameters set from the input.
void AnimatorControllerFile(const uint8_t* data, size_t size);

// The input as a TrueType font file: checked, and when it passes, measured
// and drawn into a glyph atlas.
void FontFile(const uint8_t* data, size_t size);

// The input as a replay file: read as --replay reads it; a recording that
// reads writes back to text that reads to the same recording.
void RecordingFile(const uint8_t* data, size_t size);

// An entry by the name of its corpus folder ("content", "settings",
// "journal", "catalogue", "animation", "font", "recording"), or nullptr.
using Entry = void (*)(const uint8_t*, size_t);
Entry FindEntry(std::string_view corpusName);

}  // namespace Fuzzing
