#pragma once
// UTF-8 text from the libraries (the engine's values, documents' text) as a
// QString, character for character.
#include <QString>
#include <QStringDecoder>

#include <cstring>

namespace trelon {

// QString::fromUtf8 drops a leading U+FEFF as a byte order mark; in a value
// or inside a document it is a character of the text.
inline QString utf8Text(const char* s, qsizetype size) {
    if (size >= 3 && std::memcmp(s, "\xEF\xBB\xBF", 3) == 0) {
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder(QByteArrayView(s, size));
    }
    return QString::fromUtf8(s, size);
}

}  // namespace trelon
