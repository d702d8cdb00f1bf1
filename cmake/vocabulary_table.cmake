# Turns the vocabulary tables into one C++ file of the words each recording
# says, language by language, so the programs can speak the same words through
# the operator's own speech without the recordings. Run as
#   cmake -DLANGUAGES="en de es" -DPROMPTS=prompts -DOUTPUT=vocabulary_table.cpp
#         -P vocabulary_table.cmake
# English is PROMPTS/vocabulary.tsv, every other language LANG is
# PROMPTS/vocabulary.LANG.tsv. Lines starting with "#" and empty lines are
# skipped; "@silence N" says no words (the pause).
#
# The check that keeps the languages one vocabulary: every table has every
# recording of the English table, no other and none twice, each with words,
# and the pauses ("@silence N", the program's wait for the radio) exactly as
# in English. A table that breaks it stops the build with the rows named.
cmake_minimum_required(VERSION 3.20)
if(NOT LANGUAGES OR NOT PROMPTS OR NOT OUTPUT)
  message(FATAL_ERROR "vocabulary_table.cmake: LANGUAGES, PROMPTS and OUTPUT must be set")
endif()
separate_arguments(_languages UNIX_COMMAND "${LANGUAGES}")
list(GET _languages 0 _first)
if(NOT _first STREQUAL "en")
  message(FATAL_ERROR "vocabulary_table.cmake: the first language must be en, the table the others follow")
endif()

# Reads TABLE into <prefix>_files (the file names in order) and
# <prefix>_words_<file> (the words); stops on a malformed line.
function(_read_table table prefix)
  if(NOT EXISTS "${table}")
    message(FATAL_ERROR "vocabulary_table.cmake: ${table} is missing")
  endif()
  file(READ "${table}" _content)
  # CMake lists are separated by ";": a ";" is carried as a marker while the
  # text is split into lines.
  string(REPLACE ";" "@SEMICOLON@" _content "${_content}")
  string(REPLACE "\n" ";" _lines "${_content}")
  set(_files "")
  set(_number 0)
  foreach(_line IN LISTS _lines)
    math(EXPR _number "${_number} + 1")
    string(REGEX REPLACE "\r$" "" _line "${_line}")
    if(_line STREQUAL "" OR _line MATCHES "^#")
      continue()
    endif()
    string(FIND "${_line}" "\t" _tab)
    if(_tab LESS 1)
      message(FATAL_ERROR "${table}:${_number}: no tab in \"${_line}\"")
    endif()
    string(SUBSTRING "${_line}" 0 ${_tab} _file)
    math(EXPR _start "${_tab} + 1")
    string(SUBSTRING "${_line}" ${_start} -1 _words)
    # A third column, how the recording's voice says the words, is for the
    # recordings only.
    string(FIND "${_words}" "\t" _said)
    if(_said GREATER_EQUAL 0)
      string(SUBSTRING "${_words}" 0 ${_said} _words)
    endif()
    string(STRIP "${_words}" _stripped)
    if(_stripped STREQUAL "")
      message(FATAL_ERROR "${table}:${_number}: ${_file} has no words")
    endif()
    if(_file IN_LIST _files)
      message(FATAL_ERROR "${table}:${_number}: ${_file} is listed twice")
    endif()
    list(APPEND _files "${_file}")
    set(${prefix}_words_${_file} "${_words}" PARENT_SCOPE)
  endforeach()
  set(${prefix}_files "${_files}" PARENT_SCOPE)
endfunction()

# The C++ rows of one table, in the English table's order.
function(_rows_of prefix out)
  set(_rows "")
  foreach(_file IN LISTS en_files)
    set(_words "${${prefix}_words_${_file}}")
    if(_words MATCHES "^@silence")
      set(_words "")
    endif()
    set(_name "${_file}")
    foreach(_var _name _words)
      string(REPLACE "@SEMICOLON@" ";" ${_var} "${${_var}}")
      string(REPLACE "\\" "\\\\" ${_var} "${${_var}}")
      string(REPLACE "\"" "\\\"" ${_var} "${${_var}}")
    endforeach()
    string(APPEND _rows "    {\"${_name}\", \"${_words}\"},\n")
  endforeach()
  set(${out} "${_rows}" PARENT_SCOPE)
endfunction()

_read_table("${PROMPTS}/vocabulary.tsv" en)
list(LENGTH en_files _count)
set(_text "// Made from prompts/vocabulary*.tsv by cmake/vocabulary_table.cmake; do not edit.
#include \"platform/spoken_words.h\"

namespace vorlin {
")
set(_vocabularies "")
foreach(_language IN LISTS _languages)
  if(NOT _language MATCHES "^[a-z][a-z]$")
    message(FATAL_ERROR "vocabulary_table.cmake: \"${_language}\" is not a two-letter language code")
  endif()
  if(NOT _language STREQUAL "en")
    set(_table "${PROMPTS}/vocabulary.${_language}.tsv")
    _read_table("${_table}" ${_language})
    set(_problems "")
    foreach(_file IN LISTS en_files)
      if(NOT _file IN_LIST ${_language}_files)
        string(APPEND _problems "\n  missing: ${_file} (English: ${en_words_${_file}})")
      elseif(en_words_${_file} MATCHES "^@silence" AND
             NOT ${_language}_words_${_file} STREQUAL en_words_${_file})
        string(APPEND _problems "\n  ${_file} must say \"${en_words_${_file}}\" as in English (the program's wait)")
      endif()
    endforeach()
    foreach(_file IN LISTS ${_language}_files)
      if(NOT _file IN_LIST en_files)
        string(APPEND _problems "\n  not in the English table: ${_file}")
      endif()
    endforeach()
    if(_problems)
      message(FATAL_ERROR "${_table} does not match prompts/vocabulary.tsv:${_problems}")
    endif()
  endif()
  _rows_of(${_language} _rows)
  string(APPEND _text "
const VocabularyRow kVocabularyRows_${_language}[] = {
${_rows}};
")
  string(APPEND _vocabularies "    {\"${_language}\", kVocabularyRows_${_language}},\n")
endforeach()
list(LENGTH _languages _languageCount)
string(APPEND _text "
const VocabularyRow* const kVocabularyRows = kVocabularyRows_en;
const int kVocabularyRowCount = ${_count};

const Vocabulary kVocabularies[] = {
${_vocabularies}};
const int kVocabularyCount = ${_languageCount};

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
