#pragma once
// The conversion error that numeric text conversions raise to their callers. Every other helper
// reports failure by value (false, -1, an empty text).

#include <stdexcept>
#include <string>

class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};
