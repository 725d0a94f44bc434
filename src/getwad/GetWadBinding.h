#pragma once
// The program's view of the GetWAD library: the two calls it makes, bound at start.

#include <string>

class QWidget;

class GetWadBinding {
public:
    virtual ~GetWadBinding() = default;
    // Non-zero only when the file now exists in the directory (which ends in a separator).
    virtual int fetch(QWidget* parent, const std::string& wadName, const std::string& directory,
                      const std::string& iniFile, const std::string& section) = 0;
    virtual void setup(QWidget* parent, const std::string& iniFile, const std::string& section) = 0;
};
