/*
 * Keeps one set of test hooks per process, empty until a test sets it.
 */
#include "getwad/GetWadHooks.h"

namespace getwad {

namespace {
TestHooks& hooks()
{
    static TestHooks h;
    return h;
}
} // namespace

void SetTestHooks(TestHooks h)
{
    hooks() = std::move(h);
}
const TestHooks& CurrentTestHooks()
{
    return hooks();
}

} // namespace getwad
