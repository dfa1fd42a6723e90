#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

namespace padwright {

// A failure of a library operation, carrying the text the user sees.
class LibraryError : public std::exception {
public:
    enum class Code { rootNotFound, notLoaded, noFreeSlot, opening };

    static LibraryError rootNotFound() { return LibraryError(Code::rootNotFound); }
    static LibraryError notLoaded() { return LibraryError(Code::notLoaded); }
    static LibraryError noFreeSlot() { return LibraryError(Code::noFreeSlot); }
    static LibraryError opening() { return LibraryError(Code::opening); }

    explicit LibraryError(Code code) noexcept : code_(code) {}

    Code code() const noexcept { return code_; }
    // The user-facing text of the case.
    std::string_view description() const noexcept { return text(code_); }
    const char* what() const noexcept override { return text(code_).data(); }

    static std::string_view text(Code code) noexcept;

    friend bool operator==(const LibraryError& a, const LibraryError& b) noexcept {
        return a.code_ == b.code_;
    }

private:
    Code code_;
};

// Reasons for refusing a file that the system has no error number of its own for.
enum class FileProblem {
    notRegularFile = 1,   // a pipe, a device or a socket where a card file should be
    leadsOutsideCard,     // a symbolic link that leads out of the card folder
    tooLarge,             // larger than any card file can sensibly be
};
// The reason as an error code whose message is the text the user sees.
std::error_code makeErrorCode(FileProblem problem) noexcept;

// A file-system failure, naming the file (relative to the card root where there is one) and the
// system's reason: Couldn't write "KIT/kit003.spd": No space left on device
class FileError : public std::runtime_error {
public:
    // verb is "read", "write", "create", "remove", "copy", …
    FileError(std::string_view verb, std::string_view file, std::error_code reason);

    const std::error_code& reason() const noexcept { return reason_; }
    const std::string& file() const noexcept { return file_; }

    // The file named relative to base when it lies inside it (and is not base itself), else
    // the whole path.
    static std::string relativeName(const std::filesystem::path& file,
                                    const std::filesystem::path& base);

private:
    std::string file_;
    std::error_code reason_;
};

// The user-facing text of an exception: the own description of LibraryError, SpdParseError and
// FileError, else what() (for file-system errors the platform's description).
std::string errorText(const std::exception& error);
// The same for a caught exception of any type.
std::string errorText(std::exception_ptr error);

// The error carried by a failed Result: the text the user sees.
struct Failure {
    std::string message;
    friend bool operator==(const Failure&, const Failure&) = default;
};

// The outcome of an asynchronous operation: a value, or the failure's user-facing text.
// Completions receive one of these on the main thread.
template <class T>
class Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }
    // Precondition: ok().
    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    // Precondition: !ok().
    const std::string& error() const { return std::get<1>(state_).message; }

private:
    std::variant<T, Failure> state_;
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}

    bool ok() const noexcept { return ok_; }
    explicit operator bool() const noexcept { return ok_; }
    // Precondition: !ok().
    const std::string& error() const { return failure_.message; }

private:
    Failure failure_;
    bool ok_ = true;
};

// The completion of an asynchronous library operation; it runs on the main queue.
template <class T>
using Completion = std::function<void(Result<T>)>;

// Runs job and wraps its outcome: its value, or the text of whatever it threw.
template <class F>
auto captureResult(F&& job) -> Result<std::invoke_result_t<F>> {
    using T = std::invoke_result_t<F>;
    try {
        if constexpr (std::is_void_v<T>) {
            std::forward<F>(job)();
            return Result<void>();
        } else {
            return Result<T>(std::forward<F>(job)());
        }
    } catch (...) {
        return Result<T>(Failure{errorText(std::current_exception())});
    }
}

} // namespace padwright

template <>
struct std::hash<padwright::LibraryError> {
    std::size_t operator()(const padwright::LibraryError& error) const noexcept {
        return std::hash<int>()(static_cast<int>(error.code()));
    }
};
