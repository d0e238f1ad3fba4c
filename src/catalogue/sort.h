#pragma once
// Sorting a catalogue's rows by one column, in Finnish alphabetical order (å, ä, ö
// after z), case ignored, numbers inside texts by value ("KM 2" before "KM 12"),
// empty cells last. The sort is stable.
//
// The header row, separator rows ("#line#" in column 1) and rows holding a "#sum#"
// cell stay where they are, and the rows between them are sorted each on their own:
// every sum keeps adding up the same rows. In each such section the rows with an
// empty cell in the column come after the others, and wholly empty rows last of all.

#include <QCollator>
#include <vector>

class GridModel;

// The order a catalogue's texts are sorted in, wherever the program sorts them: Finnish,
// case ignored, numbers by value.
QCollator catalogueCollator();

enum class SortOrder { Ascending, Descending };

// The new order of rows 0..rows()-1: row i of the sorted grid is row order[i] now.
std::vector<int> sortedRowOrder(const GridModel& grid, int col, SortOrder order);
