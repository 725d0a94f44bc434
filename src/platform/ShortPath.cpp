#include "platform/ShortPath.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <exception>

std::string ShortPath(const std::string& path)
{
    if (path.empty()) return {};
    try {
        // The windows hand over UTF-8; the wide call is the one that reaches every file name.
        const std::wstring wide = std::filesystem::path(std::u8string(path.begin(), path.end())).wstring();
        const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
        if (size == 0) return {};
        std::wstring shortForm(size, L'\0');
        const DWORD written = GetShortPathNameW(wide.c_str(), shortForm.data(), size);
        if (written == 0 || written >= size) return {};
        shortForm.resize(written);
        const std::u8string utf8 = std::filesystem::path(shortForm).u8string();
        return std::string(utf8.begin(), utf8.end());
    } catch (const std::exception&) {
        // Text that is not UTF-8 names no file.
        return {};
    }
}

#else

std::string ShortPath(const std::string& path)
{
    if (path.empty()) return {};
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec) ? path : std::string();
}
#endif
