# cmake -DCOF=WMM2025.COF -DOUTPUT=wmm2025_table.cpp -P wmm_table.cmake
#
# Writes the World Magnetic Model's coefficient file out as the C++ table
# kWmm2025Coefficients (sky/wmm.h). Each number keeps the file's decimal
# text, so that the compiler's own conversion is the only one. The file must
# be the 2025 model with every (n, m) from (1, 0) to (12, 12) in order.
if(NOT COF OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DCOF=FILE -DOUTPUT=FILE -P wmm_table.cmake")
endif()

file(STRINGS "${COF}" lines)
list(POP_FRONT lines header)
string(REGEX MATCHALL "[^ \t]+" fields "${header}")
list(LENGTH fields count)
if(count LESS 2)
  message(FATAL_ERROR "${COF}: the first line is not a model header: '${header}'")
endif()
list(GET fields 0 epoch)
list(GET fields 1 model)
if(NOT epoch STREQUAL "2025.0" OR NOT model STREQUAL "WMM-2025")
  message(FATAL_ERROR "${COF}: model ${model} of epoch ${epoch}, not WMM-2025 of epoch 2025.0")
endif()

set(degree 12)
set(n 1)
set(m 0)
set(rows "")
set(finished OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "^9+$")
    set(finished ON)
    break()
  endif()
  string(REGEX MATCHALL "[^ \t]+" fields "${line}")
  list(LENGTH fields count)
  if(NOT count EQUAL 6)
    message(FATAL_ERROR "${COF}: not a row of six fields: '${line}'")
  endif()
  list(GET fields 0 row_n)
  list(GET fields 1 row_m)
  if(NOT row_n STREQUAL "${n}" OR NOT row_m STREQUAL "${m}")
    message(FATAL_ERROR "${COF}: row (${row_n}, ${row_m}) where (${n}, ${m}) belongs")
  endif()
  list(SUBLIST fields 2 4 numbers)
  foreach(number IN LISTS numbers)
    if(NOT number MATCHES "^-?[0-9]+\\.[0-9]+$")
      message(FATAL_ERROR "${COF}: '${number}' in row (${n}, ${m}) is not a decimal number")
    endif()
  endforeach()
  list(JOIN numbers ", " numbers)
  string(APPEND rows "    {${n}, ${m}, ${numbers}},\n")
  if(m EQUAL n)
    math(EXPR n "${n} + 1")
    set(m 0)
  else()
    math(EXPR m "${m} + 1")
  endif()
endforeach()
math(EXPR end "${degree} + 1")
if(NOT finished OR NOT n EQUAL end)
  message(FATAL_ERROR "${COF}: the rows end at (${n}, ${m}), before the closing line after (${degree}, ${degree})")
endif()

cmake_path(GET COF FILENAME source)
file(WRITE "${OUTPUT}.new" "// Written by sky/wmm_table.cmake from ${source}: do not edit.
#include \"sky/wmm.h\"

namespace lookangle::sky {

const std::array<WmmCoefficient, kWmmCoefficientCount> kWmm2025Coefficients = {{
${rows}}};

}  // namespace lookangle::sky
")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
