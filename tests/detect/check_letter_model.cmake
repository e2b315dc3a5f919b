# Regenerates cpconv-detect's models into the build tree and fails when they
# differ from the committed ones: the C++ tables from data/ always, the
# Russian letter counts from fortunes-ru where that package is installed,
# and the other languages' from their packages where those are.
# Arguments: PYTHON, SOURCE_DIR, OUTPUT_DIR.
set(fortunes /usr/share/games/fortunes/ru)
if(EXISTS ${fortunes})
  execute_process(
    COMMAND ${PYTHON} ${SOURCE_DIR}/tools/derive_letter_model.py ${fortunes} ${OUTPUT_DIR}/russian_letters.model
    RESULT_VARIABLE derived)
  if(NOT derived EQUAL 0)
    message(FATAL_ERROR "tools/derive_letter_model.py failed on ${fortunes}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT_DIR}/russian_letters.model
                          ${SOURCE_DIR}/data/russian_letters.model RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "data/russian_letters.model is out of date with fortunes-ru or the tool. "
                        "Derive it again from the project root with:\n"
                        "  python3 tools/derive_letter_model.py ${fortunes} data/russian_letters.model")
  endif()
else()
  message(STATUS "fortunes-ru is not installed: the letter counts are not derived again")
endif()
# The other languages' counts, where manpages-uk, the manpages-* of the Latin
# languages and iso-codes are installed (the tool exits with 3 when one is not).
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/tools/derive_language_models.py ${OUTPUT_DIR}/language_letters.model
  RESULT_VARIABLE derived)
if(derived EQUAL 3)
  message(STATUS "a package of the language models is not installed: their counts are not derived again")
elseif(NOT derived EQUAL 0)
  message(FATAL_ERROR "tools/derive_language_models.py failed")
else()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT_DIR}/language_letters.model
                          ${SOURCE_DIR}/data/language_letters.model RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "data/language_letters.model is out of date with the packages or the tool. "
                        "Derive it again from the project root with:\n"
                        "  python3 tools/derive_language_models.py data/language_letters.model")
  endif()
endif()
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/tools/generate_detect_tables.py ${SOURCE_DIR}/data ${OUTPUT_DIR}/letter_model.generated.cpp
  RESULT_VARIABLE generated)
if(NOT generated EQUAL 0)
  message(FATAL_ERROR "tools/generate_detect_tables.py failed on data/")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT_DIR}/letter_model.generated.cpp
                        ${SOURCE_DIR}/detect/letter_model.generated.cpp RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "detect/letter_model.generated.cpp is out of date with data/ or the generator. "
                      "Regenerate it from the project root with:\n"
                      "  python3 tools/generate_detect_tables.py data detect/letter_model.generated.cpp")
endif()
