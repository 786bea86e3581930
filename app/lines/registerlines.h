#pragma once
// Makes the decks the main window's deck lines: its deck factory builds a ctlLine in each host
// cell, and files dropped on a deck reach the main window's drop handling.
namespace zel::app {

void registerDeckLines();

}  // namespace zel::app
