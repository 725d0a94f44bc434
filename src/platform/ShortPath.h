#pragma once
#include <string>

// The short (8.3) form of a path on Windows; elsewhere the path unchanged when it exists, else empty.
std::string ShortPath(const std::string& path);
