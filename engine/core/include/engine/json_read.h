#pragma once
// Tolerant readers for the engine's JSON data files (frame lists, particles, layouts, the
// store): a member of the wrong type counts as absent, so a damaged file falls back to
// defaults member by member instead of failing whole.
#include <rapidjson/document.h>

#include <string>

#include "engine/math.h"

namespace eng::json {

using Value = rapidjson::Value;

// Every data file is parsed with this: the iterative parser keeps its stack on the heap, so
// a deeply nested (damaged or hostile) file is an ordinary parse result, never a stack
// overflow. It accepts exactly the documents the recursive parser does.
inline void parse(rapidjson::Document& doc, const std::string& text) {
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
}

inline const Value* member(const Value& obj, const char* name) {
    if (!obj.IsObject()) return nullptr;
    auto it = obj.FindMember(name);
    return it == obj.MemberEnd() ? nullptr : &it->value;
}

inline bool has(const Value& obj, const char* name) { return member(obj, name) != nullptr; }

inline float number(const Value& obj, const char* name, float fallback) {
    const Value* v = member(obj, name);
    return v && v->IsNumber() ? float(v->GetDouble()) : fallback;
}

inline int integer(const Value& obj, const char* name, int fallback) {
    const Value* v = member(obj, name);
    if (!v || !v->IsNumber()) return fallback;
    double d = v->GetDouble();
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) return fallback;
    return int(d);
}

inline bool boolean(const Value& obj, const char* name, bool fallback) {
    const Value* v = member(obj, name);
    return v && v->IsBool() ? v->GetBool() : fallback;
}

inline std::string string(const Value& obj, const char* name, const std::string& fallback = {}) {
    const Value* v = member(obj, name);
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : fallback;
}

// An array of exactly n numbers into out[0..n-1]; false (out untouched) otherwise.
inline bool numbers(const Value& obj, const char* name, float* out, unsigned n) {
    const Value* v = member(obj, name);
    if (!v || !v->IsArray() || v->Size() != n) return false;
    for (unsigned i = 0; i < n; ++i) {
        if (!(*v)[i].IsNumber()) return false;
    }
    for (unsigned i = 0; i < n; ++i) out[i] = float((*v)[i].GetDouble());
    return true;
}

inline Vec2 vec2(const Value& obj, const char* name, Vec2 fallback) {
    float f[2];
    return numbers(obj, name, f, 2) ? Vec2(f[0], f[1]) : fallback;
}

inline uint8_t clampByte(float v) { return uint8_t(std::clamp(v, 0.f, 255.f) + 0.5f); }

}  // namespace eng::json
