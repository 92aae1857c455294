#pragma once
// The error classes that reach the user. Every failure is an exception carrying
// the message shown in the error box; nothing in the program returns error codes.
#include <stdexcept>
#include <string>
#include <utility>

namespace ponzo {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message, std::string subject = {})
        : std::runtime_error(message), message_(message), subject_(std::move(subject)) {}
    // Kept apart from what(), which ends at the first NUL of a text quoted in it.
    std::string Message() const { return message_; }
    // The text the message is about (the field's text, the typed path), as typed, so
    // that the window can say the same in another language.
    const std::string& Subject() const { return subject_; }

private:
    std::string message_;
    std::string subject_;
};

// A parameter field that holds no integer.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// The stimulus file could not be created or opened for writing.
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// A write to the stimulus file stored fewer bytes than asked for.
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

}  // namespace ponzo
