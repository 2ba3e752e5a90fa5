#pragma once
// The small request bodies that are no record: one JSON object of string members, in the order
// given, each value a JSON string, without a type annotation.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace Webservice {

std::string StringMembersJson(
    std::initializer_list<std::pair<std::string_view, std::string_view>> members);

}  // namespace Webservice
