#pragma once
// The program's binding of the GetWAD library, loaded from the program's own folder or, installed,
// from its private library folder.

#include "getwad/GetWadApi.h"
#include "getwad/GetWadBinding.h"

#include <QLibrary>
#include <QString>
#include <QStringList>
#include <memory>

class GetWadLibrary : public GetWadBinding {
public:
    // Null, with the reason in `error`, when the library or one of its entry points is missing.
    static std::unique_ptr<GetWadLibrary> load(const QString& programDir, QString* error);
    // Whether a library file is where load looks for one, without loading it.
    static bool present(const QString& programDir);

    int fetch(QWidget* parent, const std::string& wadName, const std::string& directory,
              const std::string& iniFile, const std::string& section) override;
    void setup(QWidget* parent, const std::string& iniFile, const std::string& section) override;

private:
    GetWadLibrary() = default;
    // Where load looks, in its order.
    static QStringList folders(const QString& programDir);

    QLibrary library_;
    getwad_fetch_fn fetch_ = nullptr;
    getwad_setup_fn setup_ = nullptr;
};
