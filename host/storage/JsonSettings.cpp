#include "host/storage/JsonSettings.h"

namespace host {

namespace {

/// The member name of object, of any kind; null when there is none.
const rapidjson::Value* member(const rapidjson::Value* object, const char* name) {
    // Each level is checked to be an object before it is searched: a keyed look-up on anything
    // else is not defined.
    if (object == nullptr || !object->IsObject()) {
        return nullptr;
    }
    auto found = object->FindMember(name);
    return found != object->MemberEnd() ? &found->value : nullptr;
}

}  // namespace

void parseJsonSettings(const char* bytes, std::size_t length, rapidjson::Document* document) {
    document->Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(bytes,
                                                                                            length);
}

const rapidjson::Value* jsonObjectMember(const rapidjson::Value* object, const char* name) {
    const rapidjson::Value* value = member(object, name);
    return value != nullptr && value->IsObject() ? value : nullptr;
}

const rapidjson::Value* jsonStringMember(const rapidjson::Value* object, const char* name) {
    const rapidjson::Value* value = member(object, name);
    return value != nullptr && value->IsString() ? value : nullptr;
}

}  // namespace host
