// Binds the Host Game tab's handlers.
#include "app/Main.h"
#include "ui_Main.h"

void TfrmMain::bindHostEvents()
{
}
