/*
 * Turns a file into the hex text of its MD5. The path is converted to native form, the target is
 * checked to be a regular file, and a BlockFile then feeds its bytes block by block into an
 * Md5Digest. Each platform branch supplies its own nativePath and BlockFile with the same calls,
 * so the shared function at the end needs no conditionals. Open and read failures leave as
 * std::runtime_error naming the path as the caller gave it.
 */
#include "lobby/Globals.h"
#include "lobby/Md5Digest.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fstream>
#endif

namespace {

constexpr std::size_t BlockSize = 102400;

[[noreturn]] void fail(const std::string& path, const std::string& why)
{
    throw std::runtime_error("Cannot open file \"" + path + "\": " + why);
}

#ifdef _WIN32

std::filesystem::path nativePath(const std::string& path)
{
    // Paths arrive as UTF-8 from the windows; the narrow API would read them as ANSI.
    try {
        // char8_t is what tells the path constructor to decode UTF-8; malformed bytes make it
        // throw, which becomes the usual open error.
        return std::filesystem::path(std::u8string(path.begin(), path.end()));
    } catch (const std::exception&) {
        fail(path, "the name is not valid UTF-8");
    }
}

std::string systemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in text, hence the cast,
    // and LocalFree must release it. IGNORE_INSERTS is needed because no arguments are passed for
    // placeholders such as %1.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide(text ? text : L"", length);
    LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L'.'))
        wide.pop_back();
    if (wide.empty()) return "error " + std::to_string(code);
    const std::u8string utf8 = std::filesystem::path(wide).u8string();
    return std::string(utf8.begin(), utf8.end());
}

// Shared for reading only: while the sum is taken nobody may write the file, and a file that
// another program holds open for writing (a copy still running) is refused instead of summed half.
class BlockFile {
public:
    BlockFile(const std::filesystem::path& file, const std::string& path)
        : path_(path), handle_(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr))
    {
        if (handle_ == INVALID_HANDLE_VALUE) fail(path, systemMessage(GetLastError()));
        if (GetFileType(handle_) != FILE_TYPE_DISK) {
            // A throwing constructor never reaches the destructor, so the handle is closed here
            // first.
            CloseHandle(handle_);
            fail(path, "not a regular file");
        }
    }
    ~BlockFile() { CloseHandle(handle_); }
    BlockFile(const BlockFile&) = delete;
    BlockFile& operator=(const BlockFile&) = delete;

    // Bytes read into the block; 0 at the end of the file.
    std::size_t read(std::vector<char>& block)
    {
        DWORD got = 0;
        if (!ReadFile(handle_, block.data(), static_cast<DWORD>(block.size()), &got, nullptr))
            throw std::runtime_error("Cannot read file \"" + path_ + "\": " + systemMessage(GetLastError()));
        return got;
    }

private:
    std::string path_;
    HANDLE handle_;
};

#else

std::filesystem::path nativePath(const std::string& path)
{
    return std::filesystem::path(path);
}

class BlockFile {
public:
    BlockFile(const std::filesystem::path& file, const std::string& path) : path_(path)
    {
        // Unbuffered, because the caller's block already serves as the buffer; libstdc++ honours
        // this only before open.
        in_.rdbuf()->pubsetbuf(nullptr, 0);
        in_.open(file, std::ios::binary);
        if (!in_) fail(path, std::generic_category().message(errno));
    }

    std::size_t read(std::vector<char>& block)
    {
        // A short last block sets the fail bit, so the next call ends here with 0. A file of
        // 250,000 bytes gives 102,400, 102,400, 45,200, then 0.
        if (!in_) return 0;
        in_.read(block.data(), static_cast<std::streamsize>(block.size()));
        if (in_.bad()) throw std::runtime_error("Cannot read file \"" + path_ + "\"");
        return static_cast<std::size_t>(in_.gcount());
    }

private:
    std::string path_;
    std::ifstream in_;
};

#endif

} // namespace

std::string FileChecksum(const std::string& path)
{
    const std::filesystem::path file = nativePath(path);
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec) fail(path, ec.message());
    if (!std::filesystem::is_regular_file(status)) fail(path, "not a regular file");

    BlockFile in(file, path);
    std::array<unsigned char, 16> digest;
    try {
        Md5Digest md5;
        std::vector<char> block(BlockSize);
        while (const std::size_t got = in.read(block))
            md5.update(block.data(), got);
        digest = md5.finish();
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        // Read errors already name the path and pass unchanged; those from Md5Digest do not know
        // it, so it is added here.
        if (what.find(path) != std::string::npos) throw;
        throw std::runtime_error(what + " for \"" + path + "\"");
    }

    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * digest.size());
    for (const unsigned char byte : digest) {
        // High half first, leading zero kept: 0x0B becomes "0B", so 16 bytes give 32 digits.
        text += Hex[byte >> 4];
        text += Hex[byte & 0x0F];
    }
    return text;
}
