#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tds {

// Every failure of the client derives from this, so a caller can catch all of them at once.
class MssqlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An error the server reported (its number and message).
class MssqlException : public MssqlError {
public:
    MssqlException(std::int64_t number, std::u16string message);

    std::int64_t number() const { return _number; }
    const std::u16string& message() const { return _message; }
    // "MssqlException(<number>): <message>"; what() gives the same text in UTF-8.
    std::string toString() const { return what(); }

private:
    std::int64_t _number;
    std::u16string _message;
};

// Misuse, protocol faults, socket failures and time-outs. Its message is fixed per cause.
class MssqlStateError : public MssqlError {
public:
    explicit MssqlStateError(const std::string& message) : MssqlError(message) {}
    std::string message() const { return what(); }
};

// The answer of one query outgrew MssqlOptions::maxAnswerBytes (`limit`).
MssqlStateError answerTooLarge(std::size_t limit);

}  // namespace tds
