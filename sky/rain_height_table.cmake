# cmake -DMAP=p839-4-h0.txt -DOUTPUT=rain_height_table.cpp -P rain_height_table.cmake
#
# Writes the rain height map of ITU-R P.839-4 (the 0 °C isotherm's mean
# annual height h0, km) out as the C++ table kZeroDegreeIsothermMap
# (sky/rain.h), in whole metres: the file gives every height in km with three
# decimals, so its digits without the point are the metres exactly (two bytes
# a point, not a double's eight). The file must hold, after its `#` lines,
# 121 rows (90°N to 90°S) of 241 values (0° to 360° east).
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
  set(metres "")
  foreach(number IN LISTS fields)
    if(NOT number MATCHES "^[0-9]+\\.[0-9][0-9][0-9]$")
      message(FATAL_ERROR "${MAP}: '${number}' in row ${row_count} is not a height in km with three decimals")
    endif()
    string(REPLACE "." "" whole "${number}")
    # Without its leading zeros (not octal): the digits from the first that is not 0.
    string(REGEX MATCH "[1-9][0-9]*$" whole "${whole}")
    if(whole STREQUAL "")
      set(whole 0)
    endif()
    if(whole GREATER 65535)
      message(FATAL_ERROR "${MAP}: '${number}' in row ${row_count} is beyond 65.535 km")
    endif()
    list(APPEND metres ${whole})
  endforeach()
  list(JOIN metres ", " numbers)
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
const std::array<std::uint16_t, kRainMapRows * kRainMapColumns> kZeroDegreeIsothermMap = {
${rows}};
// clang-format on

}  // namespace lookangle::sky
")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
