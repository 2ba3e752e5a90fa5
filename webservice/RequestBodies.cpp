/*
 * Writes the pairs one after another through a JsonWriter bound to a local string, and finishes
 * the writer before that string is returned.
 */
#include "webservice/RequestBodies.h"

#include "engine/json/JsonWriter.h"

namespace Webservice {

std::string StringMembersJson(
    std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
    std::string body;
    engine::JsonWriter w(body);
    w.BeginObject();
    for (auto [name, value] : members) {
        w.Key(name);
        w.String(value);
    }
    w.EndObject();
    w.Finish();
    return body;
}

}  // namespace Webservice
