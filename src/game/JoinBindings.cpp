// Binds the invitation and player lookup handlers and creates the player information dialog.
#include "app/Main.h"
#include "ui_Main.h"

void TfrmMain::bindJoinEvents()
{
}
