#pragma once
// The token list rules every peer message and stored list is written in: a delimiter (blank or ';')
// and '"' as the quote character.

#include <string>
#include <vector>

using TStringList = std::vector<std::string>;

std::string ListToText(const TStringList& tokens, char delimiter = ' ');
TStringList TextToList(const std::string& text, char delimiter = ' ');
