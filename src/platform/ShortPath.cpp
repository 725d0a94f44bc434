#include "platform/ShortPath.h"

#ifdef _WIN32
#include <windows.h>

#include <QString>

std::string ShortPath(const std::string& path)
{
    const std::wstring wide = QString::fromStdString(path).toStdWString();
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0) return {};
    std::wstring shortForm(size, L'\0');
    const DWORD written = GetShortPathNameW(wide.c_str(), shortForm.data(), size);
    if (written == 0 || written >= size) return {};
    shortForm.resize(written);
    return QString::fromStdWString(shortForm).toStdString();
}

#else
#include <filesystem>
#include <system_error>

std::string ShortPath(const std::string& path)
{
    if (path.empty()) return {};
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec) ? path : std::string();
}
#endif
