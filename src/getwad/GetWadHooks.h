#pragma once
// Lets a test answer the library's dialogs instead of a person: set once, before calling in.

#include "getwad/GetWadApi.h"

#include <QString>
#include <functional>

class QDialog;

namespace getwad {

struct TestHooks {
    // Instead of the failure box: receives its text.
    std::function<void(const QString& text)> failure;
    // After every change of the progress dialog (it stays open, not blocking); may press its buttons.
    std::function<void(QDialog& progress)> progress;
    // Once the setup dialog is open; must end it (accept or reject), at once or later.
    std::function<void(QDialog& setup)> setup;
    // Where a settings file given without directory is looked for, instead of the program's folder
    // rule (a test's program folder is the build's).
    QString settingsFolder;
};

GETWAD_API void SetTestHooks(TestHooks hooks);
const TestHooks& CurrentTestHooks();

} // namespace getwad
