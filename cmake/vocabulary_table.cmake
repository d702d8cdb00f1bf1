# Turns prompts/vocabulary.tsv into a C++ table of the words each recording
# says, so the programs can speak the same words through the operator's own
# speech without the recordings. Run as
#   cmake -DTABLE=vocabulary.tsv -DOUTPUT=vocabulary_table.cpp -P vocabulary_table.cmake
# Lines starting with "#" and empty lines are skipped; "@silence N" says no
# words (the pause).
if(NOT TABLE OR NOT OUTPUT)
  message(FATAL_ERROR "vocabulary_table.cmake: TABLE and OUTPUT must be set")
endif()
file(READ "${TABLE}" _content)
# CMake lists are separated by ";": a ";" is carried as a marker while the
# text is split into lines.
string(REPLACE ";" "@SEMICOLON@" _content "${_content}")
string(REPLACE "\n" ";" _lines "${_content}")
set(_rows "")
set(_count 0)
foreach(_line IN LISTS _lines)
  string(REGEX REPLACE "\r$" "" _line "${_line}")
  if(_line STREQUAL "" OR _line MATCHES "^#")
    continue()
  endif()
  string(FIND "${_line}" "\t" _tab)
  if(_tab LESS 1)
    message(FATAL_ERROR "vocabulary_table.cmake: no tab in \"${_line}\"")
  endif()
  string(SUBSTRING "${_line}" 0 ${_tab} _file)
  math(EXPR _start "${_tab} + 1")
  string(SUBSTRING "${_line}" ${_start} -1 _words)
  if(_words MATCHES "^@silence")
    set(_words "")
  endif()
  foreach(_var _file _words)
    string(REPLACE "@SEMICOLON@" ";" ${_var} "${${_var}}")
    string(REPLACE "\\" "\\\\" ${_var} "${${_var}}")
    string(REPLACE "\"" "\\\"" ${_var} "${${_var}}")
  endforeach()
  string(APPEND _rows "    {\"${_file}\", \"${_words}\"},\n")
  math(EXPR _count "${_count} + 1")
endforeach()
set(_text "// Made from prompts/vocabulary.tsv by cmake/vocabulary_table.cmake; do not edit.
#include \"platform/spoken_words.h\"

namespace vorlin {

const VocabularyRow kVocabularyRows[] = {
${_rows}};
const int kVocabularyRowCount = ${_count};

}  // namespace vorlin
")
# Written only when it changes, so an unchanged table rebuilds nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
  if(_old STREQUAL _text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${_text}")
