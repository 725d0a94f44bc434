#pragma once
// Text crosses between the protocol and settings code (bytes) and the widgets (QString) as UTF-8.

#include <QString>
#include <string>
#include <string_view>

inline QString FromBytes(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline std::string ToBytes(const QString& text)
{
    return text.toUtf8().toStdString();
}
