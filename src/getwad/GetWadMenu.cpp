// Binds the GetWAD menu.
#include "app/Main.h"
#include "ui_Main.h"

void TfrmMain::bindGetWadMenu()
{
}
