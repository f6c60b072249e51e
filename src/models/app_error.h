#pragma once

#include <QString>
#include <stdexcept>

// The one exception family of the system. Screens catch AppError and show message().
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message)
        : std::runtime_error(message.toStdString()), _message(message) {}
    const QString& message() const { return _message; }

private:
    QString _message;
};

// A row that a record cannot read: a required column missing or a value of the wrong kind.
class RecordError : public AppError {
public:
    using AppError::AppError;
};

// A failure reported by the store (SQL error, constraint violation, file that is no database).
class StoreError : public AppError {
public:
    StoreError(const QString& message, int code = 0) : AppError(message), _code(code) {}
    int code() const { return _code; }

private:
    int _code;
};
