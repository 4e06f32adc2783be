#pragma once
// Base of the layers' errors: the text shown to the user after a fixed prefix.
#include <QString>

#include <stdexcept>

namespace trelon {

class TextError : public std::runtime_error {
public:
    explicit TextError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// A file that cannot be read or written; the text names it.
class FileError : public TextError {
public:
    using TextError::TextError;
};

// Why a file operation failed, in the user's words: the reason of an errno
// value (the current one without an argument).
QString systemReason(int error);
QString systemReason();

}  // namespace trelon
