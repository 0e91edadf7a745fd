# Writes OUT, the runs of CaseFoldTable.h, from DATA, Unicode's
# CaseFolding.txt: its simple foldings, the lines of status C (common) and S
# (simple), each one code point to one. F (full, to several code points) and
# T (Turkic) are left out. Runs of code points a constant step apart that
# fold by the same offset are one row, so that the table stays small (under
# 200 rows of the 1,400 and more foldings), which the page fetches.
cmake_minimum_required(VERSION 3.16)
if(NOT DATA OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DDATA=CaseFolding.txt -DOUT=CaseFoldTable.cpp -P MakeCaseFoldTable.cmake")
endif()
file(READ "${DATA}" text)
# Fields end in ";", CMake's list separator: read them as ",".
string(REPLACE ";" "," text "${text}")
string(REGEX MATCHALL "\n[0-9A-F]+, [CS], [0-9A-F]+," lines "${text}")
list(LENGTH lines count)
if(count EQUAL 0)
  message(FATAL_ERROR "${DATA}: no line of status C or S")
endif()

set(rows "")
# One row of the run that ends at previous: its code points in hex, as the
# data file writes them.
macro(add_row)
  if(run_step EQUAL 0)
    set(run_step 1)
  endif()
  math(EXPR hex_first "${first}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR hex_last "${previous}" OUTPUT_FORMAT HEXADECIMAL)
  string(APPEND rows "    {${hex_first}, ${hex_last}, ${run_delta}, ${run_step}},\n")
endmacro()
set(first "")
set(previous -1)
foreach(line IN LISTS lines)
  string(REGEX MATCH "([0-9A-F]+), [CS], ([0-9A-F]+)," _ "${line}")
  math(EXPR code "0x${CMAKE_MATCH_1}")
  math(EXPR to "0x${CMAKE_MATCH_2}")
  # The lookup's binary search needs the code points ascending, as the file
  # lists them; a code point twice would fold two ways.
  if(NOT code GREATER previous)
    message(FATAL_ERROR "${DATA}: ${CMAKE_MATCH_1} is not above the code point before it")
  endif()
  if(code GREATER 1114111 OR to GREATER 1114111)
    message(FATAL_ERROR "${DATA}: ${CMAKE_MATCH_1} or ${CMAKE_MATCH_2} is not a code point")
  endif()
  math(EXPR delta "${to} - ${code}")
  math(EXPR gap "${code} - ${previous}")
  if(NOT first STREQUAL "" AND delta EQUAL run_delta AND (run_step EQUAL 0 OR gap EQUAL run_step))
    # The run goes on.
    set(run_step ${gap})
  else()
    if(NOT first STREQUAL "")
      add_row()
    endif()
    set(first ${code})
    set(run_delta ${delta})
    set(run_step 0)
  endif()
  set(previous ${code})
endforeach()
add_row()

get_filename_component(source "${DATA}" NAME)
file(WRITE "${OUT}"
"// Made at build time from ${source} by MakeCaseFoldTable.cmake: ${count} foldings.
#include \"CaseFoldTable.h\"

namespace d88 {

const FoldRun kFoldRuns[] = {
${rows}};

const std::size_t kFoldRunCount = sizeof kFoldRuns / sizeof kFoldRuns[0];

}  // namespace d88
")
