#pragma once
// The two entry points of the GetWAD library. Strings are zero-terminated UTF-8; the parent is the
// caller's QWidget* (may be null). Both return only when the library is done.

#include <cstdint>

#if defined(_WIN32)
#define GETWAD_CALL __stdcall
#if defined(GETWAD_BUILDING)
#define GETWAD_API __declspec(dllexport)
#else
#define GETWAD_API __declspec(dllimport)
#endif
#else
#define GETWAD_CALL
#define GETWAD_API __attribute__((visibility("default")))
#endif

extern "C" {

// Searches the idgames archive for wadName, downloads it and saves it as directory/wadName.
// `reserved` is for future flags and must be 0. A bare iniFile is looked up where the program keeps
// its settings file. Non-zero only when the file now exists in that directory.
GETWAD_API std::int32_t GETWAD_CALL getwad_fetch(void* parent, const char* wadName, const char* directory,
                                                 std::int32_t reserved, const char* iniFile,
                                                 const char* section);

// Opens the settings dialog; non-zero when the user saved.
GETWAD_API std::int32_t GETWAD_CALL getwad_setup(void* parent, std::int32_t reserved, const char* iniFile,
                                                 const char* section);

using getwad_fetch_fn = std::int32_t(GETWAD_CALL*)(void*, const char*, const char*, std::int32_t, const char*,
                                                   const char*);
using getwad_setup_fn = std::int32_t(GETWAD_CALL*)(void*, std::int32_t, const char*, const char*);
}
