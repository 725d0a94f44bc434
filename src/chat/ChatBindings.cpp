// Binds the chat tab's handlers and creates the ignore list dialog.
#include "app/Main.h"
#include "ui_Main.h"

void TfrmMain::bindChatEvents()
{
}
