#pragma once

#include <rapidjson/document.h>

#include <cstddef>

namespace host {

/// Reads the bytes of a JSON settings file into document: iteratively, so that deep nesting stays
/// off the stack, with the encoding checked as read. The document tells of any error itself.
void parseJsonSettings(const char* bytes, std::size_t length, rapidjson::Document* document);

/// The member name of object when object is a JSON object and the member is one too; null
/// otherwise, and for a null object, so that look-ups chain one level after another.
const rapidjson::Value* jsonObjectMember(const rapidjson::Value* object, const char* name);

/// The member name of object when object is a JSON object and the member is text; null
/// otherwise, and for a null object.
const rapidjson::Value* jsonStringMember(const rapidjson::Value* object, const char* name);

}  // namespace host
