// The result-and-error value that operations return instead of throwing.
#pragma once

#include <string>
#include <utility>

namespace velandrix {

// Holds a value, or an error text that a caller may pass on unchanged.
// The error is empty exactly when the operation succeeded.
template <class T>
struct Result {
    T value{};
    std::string error;

    bool ok() const { return error.empty(); }
};

template <class T>
Result<T> success(T value) {
    return Result<T>{std::move(value), {}};
}

template <class T>
Result<T> failure(std::string error) {
    return Result<T>{T{}, std::move(error)};
}

}  // namespace velandrix
