// One 6×6 handbook table (water density, kg/m³, by temperature in rows and
// pressure in columns) as PDF viewers and a text extractor put it on the
// clipboard, in the shapes measured from LibreOffice → PDF.
#pragma once

namespace split_samples {

// mupdf: one cell per line, row by row, the header row first without its
// empty corner.
inline constexpr const char* kRowByRow =
    "0,1\n1\n5\n10\n20\n50\n"
    "0\n999,84\n1000,30\n1002,34\n1004,87\n1009,86\n1024,47\n"
    "20\n998,21\n998,65\n1000,43\n1002,66\n1007,05\n1020,05\n"
    "40\n992,22\n992,65\n994,38\n996,52\n1000,77\n1012,83\n"
    "60\n983,20\n983,62\n985,34\n987,45\n991,63\n1003,49\n"
    "80\n971,82\n972,25\n973,99\n976,14\n980,38\n992,36\n"
    "100\n958,35\n958,78\n960,58\n962,80\n967,19\n979,54\n";

// evince and zathura: one cell per line, column by column, with the sheet
// name first and the page footer where the page ended.
inline constexpr const char* kColumnByColumn =
    "Лист1\n0\n20\n40\n60\n80\n100\n"
    "0,1\n999,84\n998,21\n992,22\n983,20\n971,82\n958,35\n"
    "1\n1000,30\n998,65\n992,65\n983,62\n972,25\n958,78\n"
    "5\n1002,34\n1000,43\n994,38\n985,34\n973,99\n960,58\n"
    "Page 1\n"
    "10\n1004,87\n1002,66\n996,52\n987,45\n976,14\n962,80\n"
    "20\n1009,86\n1007,05\n1000,77\n991,63\n980,38\n967,19\n"
    "50\n1024,47\n1020,05\n1012,83\n1003,49\n992,36\n979,54\n";

// A text extractor's layout mode: rows aligned with runs of spaces, a caption
// above, the header row without its corner.
inline constexpr const char* kSpacedLayout =
    "             Плотность воды, кг/м³\n"
    "\n"
    "           0,1          1          5         10         20         50\n"
    "  0     999,84    1000,30    1002,34    1004,87    1009,86    1024,47\n"
    " 20     998,21     998,65    1000,43    1002,66    1007,05    1020,05\n"
    " 40     992,22     992,65     994,38     996,52    1000,77    1012,83\n"
    " 60     983,20     983,62     985,34     987,45     991,63    1003,49\n"
    " 80     971,82     972,25     973,99     976,14     980,38     992,36\n"
    "100     958,35     958,78     960,58     962,80     967,19     979,54\n"
    "\n"
    "                               Page 1\n";

// A PDF made from a word processor's table: cells separated by spaces, the
// row node sometimes glued to the first value.
inline constexpr const char* kGluedRowNodes =
    "0,1 1 5 10 20 50\n"
    "0999,84 1000,30 1002,34 1004,87 1009,86 1024,47\n"
    "20 998,21 998,65 1000,43 1002,66 1007,05 1020,05\n"
    "40992,22 992,65 994,38 996,52 1000,77 1012,83\n";

}  // namespace split_samples
