# Regenerates the code page tables into the build tree and fails when they
# differ from the committed ones. Arguments: PYTHON, SOURCE_DIR, OUTPUT.
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/tools/generate_tables.py ${SOURCE_DIR}/data ${OUTPUT}
  RESULT_VARIABLE generated
  OUTPUT_QUIET)
if(NOT generated EQUAL 0)
  message(FATAL_ERROR "tools/generate_tables.py failed on data/")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${SOURCE_DIR}/codec/pages/single_byte_pages.generated.cpp
  RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "codec/pages/single_byte_pages.generated.cpp is out of date with data/ or the generator. "
                      "Regenerate it from the project root with:\n"
                      "  python3 tools/generate_tables.py data codec/pages/single_byte_pages.generated.cpp")
endif()
