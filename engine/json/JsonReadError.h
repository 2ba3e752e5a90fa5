#pragma once
// A JSON read that fails: text that is not JSON, or whose shape does not fit what is read.
#include <stdexcept>

namespace engine {

class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
