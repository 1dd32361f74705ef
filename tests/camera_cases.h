// Rows of tests/data/cameras.tsv: three input texts, their rewritten texts and the orientation.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Loads camera test rows from the tab-separated cameras.tsv: each row that is neither blank nor
// starting with '#' becomes one CameraCase holding eight texts and its line number in the file.
struct CameraCase {
    int line = 0;
    std::string position, target, up;
    std::string outPosition, outTarget, outUp, orientation;
    std::string note;
};

inline std::vector<CameraCase> LoadCameraCases() {
    std::vector<CameraCase> cases;
    std::ifstream in(OVIX_TEST_DATA "/cameras.tsv");
    std::string row;
    int line = 0;
    while (std::getline(in, row)) {
        // Counted before skipping, so line matches the file's own numbering, comment and blank
        // lines included.
        ++line;
        if (row.empty() || row[0] == '#') continue;
        std::vector<std::string> cells;
        std::stringstream cellStream(row);
        std::string cell;
        while (std::getline(cellStream, cell, '\t')) cells.push_back(cell);
        // Short rows get empty strings for missing cells and extra cells are dropped.
        cells.resize(8);
        cases.push_back({line, cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], cells[6], cells[7]});
    }
    return cases;
}
