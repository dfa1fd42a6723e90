/*
 * Turns failures into the text a user reads. Exceptions caught by captureResult arrive as an
 * exception_ptr, are rethrown to recover their type, and then yield either their own description
 * or what(). File refusals without a system error number get an error category, so FileError can
 * treat them like system errors.
 */
#include "library/library_error.h"

#include "format/spd_document.h"

namespace padwright {

// Each case must return a string literal, because what() hands out data() as a null-terminated
// string.
std::string_view LibraryError::text(Code code) noexcept {
    switch (code) {
    case Code::rootNotFound:
        return "Couldn't find the KIT/WAVE/SYSTEM folders at the chosen location. Select the "
               "SPD-SX volume or the Roland/SPD-SX folder directly.";
    case Code::notLoaded:
        return "No SPD-SX folder has been loaded yet.";
    case Code::noFreeSlot:
        return "No free sample slots on the card (every bank folder is full).";
    case Code::opening:
        return "Another card is being opened. Try again once it is open, or after cancelling it.";
    }
    return {};
}

namespace {

class FileProblemCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "padwright.file"; }
    std::string message(int problem) const override {
        switch (static_cast<FileProblem>(problem)) {
        case FileProblem::notRegularFile:
            return "Not a regular file";
        case FileProblem::leadsOutsideCard:
            return "It is a link to a place outside the card";
        case FileProblem::tooLarge:
            return "Too large for a card file";
        }
        return "Unknown problem";
    }
};

} // namespace

std::error_code makeErrorCode(FileProblem problem) noexcept {
    // Error categories compare by address, so all codes must share this one object. Its
    // initialization is thread-safe, which matters because card files are read on several threads.
    static const FileProblemCategory category;
    return {static_cast<int>(problem), category};
}

FileError::FileError(std::string_view verb, std::string_view file, std::error_code reason)
    : std::runtime_error("Couldn't " + std::string(verb) + " \"" + std::string(file) +
                         "\": " + reason.message()),
      file_(file), reason_(reason) {}

std::string FileError::relativeName(const std::filesystem::path& file,
                                    const std::filesystem::path& base) {
    // Works on the path text alone, without touching the disk. With base "/card",
    // "/card/KIT/kit003.spd" becomes "KIT/kit003.spd", while "/other/a.spd" would start with ".."
    // and keeps its whole path.
    if (!base.empty()) {
        auto relative = file.lexically_relative(base);
        // The base itself is named by its whole path, not as ".".
        if (!relative.empty() && relative != "." && *relative.begin() != "..")
            return relative.generic_string();
    }
    return file.string();
}

std::string errorText(const std::exception& error) {
    if (const auto* library = dynamic_cast<const LibraryError*>(&error))
        return std::string(library->description());
    if (const auto* parse = dynamic_cast<const SpdParseError*>(&error))
        return parse->description();
    return error.what();
}

// The pointer must not be null, as std::rethrow_exception requires.
std::string errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return "An unknown error occurred.";
    }
}

} // namespace padwright
