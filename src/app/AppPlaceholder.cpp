// Replaced by the main window's sources.
