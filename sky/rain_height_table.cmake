# cmake -DMAP=p839-4-h0.txt -DOUTPUT=rain_height_table.cpp -P rain_height_table.cmake
#
# Writes the rain height map of ITU-R P.839-4 (the 0 °C isotherm's mean
# annual height h0, km) out as the C++ table kZeroDegreeIsothermMap
# (sky/rain.h). Each number keeps the file's decimal text, so that the
# compiler's own conversion is the only one. The file must hold, after its
# `#` lines, 121 rows (90°N to 90°S) of 241 values (0° to 360° east).
if(NOT MAP OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DMAP=FILE -DOUTPUT=FILE -P rain_height_table.cmake")
endif()

set(columns 241)
set(expected_rows 121)
file(STRINGS "${MAP}" lines)
set(rows "")
set(row_count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line MATCHES "^[ \t]*$")
    continue()
  endif()
  string(REGEX MATCHALL "[^ \t]+" fields "${line}")
  list(LENGTH fields count)
  math(EXPR row_count "${row_count} + 1")
  if(NOT count EQUAL columns)
    message(FATAL_ERROR "${MAP}: row ${row_count} holds ${count} values, not ${columns}")
  endif()
  foreach(number IN LISTS fields)
    if(NOT number MATCHES "^[0-9]+\\.[0-9]+$")
      message(FATAL_ERROR "${MAP}: '${number}' in row ${row_count} is not a decimal number of km")
    endif()
  endforeach()
  list(JOIN fields ", " numbers)
  string(APPEND rows "    ${numbers},\n")
endforeach()
if(NOT row_count EQUAL expected_rows)
  message(FATAL_ERROR "${MAP}: ${row_count} rows of values, not ${expected_rows}")
endif()

cmake_path(GET MAP FILENAME source)
file(WRITE "${OUTPUT}.new" "// Written by sky/rain_height_table.cmake from ${source}: do not edit.
#include \"sky/rain.h\"

namespace lookangle::sky {

// clang-format off
const std::array<double, kRainMapRows * kRainMapColumns> kZeroDegreeIsothermMap = {
${rows}};
// clang-format on

}  // namespace lookangle::sky
")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
