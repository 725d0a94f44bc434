#pragma once
// A line as the debug log shows it: without its line end, and with every secret it could carry
// replaced by "****" (the AUTHENTICATE payload, PASS and OPER passwords, what follows the first word
// of a message to NickServ or of the NICKSERV and NS commands). A control character is shown as \xNN,
// so a line from the server cannot drive the terminal the log is read in. Everything else stays as it
// is.

#include <string>
#include <string_view>

std::string LineForLog(std::string_view line);
