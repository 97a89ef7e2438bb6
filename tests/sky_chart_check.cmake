# Renders every golden sky chart (the standard output of each golden case
# whose name starts with "svg-") and a few drawn here with DISHPOINT, and for
# each checks, with a real SVG renderer (rsvg-convert) and xmllint:
#  - that it is well-formed XML;
#  - that it renders at the size its root element gives;
#  - that no text (nor anything else) runs off the page: drawn on a canvas
#    larger by PAD on every side, with the page itself covered in white on
#    top, it renders to exactly the bytes of that white page alone, as
#    nothing was drawn outside the page;
#  - that its text stays legible shown 400 px wide: every font size, scaled
#    by 400 over the page's width, is at least 8 px.
# Where a tool is missing it says which, on a line beginning "sky chart
# check skipped:" (the test's SKIP_REGULAR_EXPRESSION, unless the
# comparisons are required), and fails.
cmake_minimum_required(VERSION 3.25)
find_program(XMLLINT xmllint)
find_program(RSVG rsvg-convert)
set(missing)
if(NOT XMLLINT)
  list(APPEND missing "xmllint (Debian: libxml2-utils)")
endif()
if(NOT RSVG)
  list(APPEND missing "rsvg-convert (Debian: librsvg2-bin)")
endif()
if(missing)
  list(JOIN missing " and " missing)
  message(FATAL_ERROR "sky chart check skipped: ${missing} missing")
endif()
file(MAKE_DIRECTORY ${WORK})

# The charts of a few looks written to files, as --svg=FILE writes them.
set(charts)
set(look_index 0)
foreach(look "19.2E;0:7:12W;51:30N;-m;10" "156E;151.2E;33.9S" "101W;75W;85N"
             "19.2E;0:7:12W;51:30N;--offset=22;--also=13E;--also=28.2E")
  math(EXPR look_index "${look_index} + 1")
  set(drawn ${WORK}/drawn-${look_index}.svg)
  file(REMOVE ${drawn})
  execute_process(COMMAND ${DISHPOINT} --svg=${drawn} ${look} OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT EXISTS ${drawn})
    message(FATAL_ERROR "dishpoint --svg failed for ${look}")
  endif()
  list(APPEND charts ${drawn})
endforeach()

file(GLOB cases LIST_DIRECTORIES true ${GOLDEN}/svg-*)
foreach(case ${cases})
  file(READ ${case}/stdout start LIMIT 5)
  if(start MATCHES "^<\\?xml")
    list(APPEND charts ${case}/stdout)
  endif()
endforeach()
list(LENGTH charts count)
if(count LESS 8)
  message(FATAL_ERROR "only ${count} charts found under ${GOLDEN}")
endif()

# Four bytes of a PNG's header, big-endian, from the hex text of its IHDR.
function(png_size png out_width out_height)
  file(READ ${png} size OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING ${size} 0 8 w)
  string(SUBSTRING ${size} 8 8 h)
  math(EXPR w "0x${w}")
  math(EXPR h "0x${h}")
  set(${out_width} ${w} PARENT_SCOPE)
  set(${out_height} ${h} PARENT_SCOPE)
endfunction()

set(PAD 100)
set(index 0)
foreach(chart ${charts})
  math(EXPR index "${index} + 1")
  execute_process(COMMAND ${XMLLINT} --noout ${chart} RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed)
    message(FATAL_ERROR "${chart} is not well-formed: ${why}")
  endif()
  file(READ ${chart} svg)
  string(REGEX MATCH "<svg [^>]*width=\"([0-9.]+)\" height=\"([0-9.]+)\"" root "${svg}")
  if(NOT root)
    message(FATAL_ERROR "${chart}: no width and height on the root element")
  endif()
  set(width ${CMAKE_MATCH_1})
  set(height ${CMAKE_MATCH_2})
  string(REGEX REPLACE "\\.[0-9]*$" "" whole_width ${width})
  string(REGEX REPLACE "\\.[0-9]*$" "" whole_height ${height})

  set(png ${WORK}/chart-${index}.png)
  file(REMOVE ${png})
  execute_process(COMMAND ${RSVG} -o ${png} ${chart} RESULT_VARIABLE failed ERROR_VARIABLE why)
  if(failed OR NOT EXISTS ${png})
    message(FATAL_ERROR "rsvg-convert could not render ${chart}: ${why}")
  endif()
  png_size(${png} png_width png_height)
  if(NOT png_width EQUAL whole_width OR NOT png_height EQUAL whole_height)
    message(FATAL_ERROR "${chart} rendered at ${png_width} by ${png_height}, not ${width} by ${height}")
  endif()

  # Legible at 400 px wide: size × 400 / width ≥ 8, that is size × 50 ≥ width.
  string(REGEX MATCHALL "font-size=\"[0-9.]+\"" sizes "${svg}")
  foreach(size ${sizes})
    string(REGEX REPLACE "font-size=\"([0-9]+)(\\.[0-9]*)?\"" "\\1" size ${size})
    math(EXPR shown "${size} * 50")
    if(shown LESS whole_width)
      message(FATAL_ERROR "${chart}: text of ${size} units is below 8 px shown 400 px wide")
    endif()
  endforeach()

  # Off the page: the chart on a larger canvas, the page whited out on top.
  math(EXPR big_width "${whole_width} + 2 * ${PAD}")
  math(EXPR big_height "${whole_height} + 2 * ${PAD}")
  set(canvas "width=\"${big_width}\" height=\"${big_height}\" viewBox=\"-${PAD} -${PAD} ${big_width} ${big_height}\"")
  string(REGEX REPLACE "width=\"[0-9.]+\" height=\"[0-9.]+\" viewBox=\"[^\"]*\"" "${canvas}" outside "${svg}")
  set(page "<rect width=\"${width}\" height=\"${height}\" fill=\"white\"/>")
  string(REPLACE "</svg>" "${page}\n</svg>" outside "${outside}")
  file(WRITE ${WORK}/outside-${index}.svg "${outside}")
  file(WRITE ${WORK}/page-${index}.svg
       "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" ${canvas}>${page}</svg>\n")
  foreach(kind outside page)
    execute_process(COMMAND ${RSVG} -o ${WORK}/${kind}-${index}.png ${WORK}/${kind}-${index}.svg
                    RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
      message(FATAL_ERROR "rsvg-convert could not render ${WORK}/${kind}-${index}.svg: ${why}")
    endif()
  endforeach()
  file(SHA256 ${WORK}/outside-${index}.png drawn_outside)
  file(SHA256 ${WORK}/page-${index}.png page_alone)
  if(NOT drawn_outside STREQUAL page_alone)
    message(FATAL_ERROR "${chart}: something is drawn off the page (see ${WORK}/outside-${index}.png)")
  endif()
endforeach()
message(STATUS "${count} charts rendered, each within its page and legible at 400 px")
