# Writes the fuzz seeds into the build tree with make_seeds.py and fails when
# they differ from the committed corpus: a seed changed, missing or extra.
# Arguments: PYTHON, SOURCE_DIR, OUTPUT.
set(committed ${SOURCE_DIR}/tests/fuzz/corpus)
file(REMOVE_RECURSE ${OUTPUT})
execute_process(
  COMMAND ${PYTHON} ${SOURCE_DIR}/tests/fuzz/make_seeds.py ${OUTPUT}
  RESULT_VARIABLE generated)
if(NOT generated EQUAL 0)
  message(FATAL_ERROR "tests/fuzz/make_seeds.py failed")
endif()
file(GLOB_RECURSE written RELATIVE ${OUTPUT} ${OUTPUT}/*)
file(GLOB_RECURSE kept RELATIVE ${committed} ${committed}/*)
set(differences "")
foreach(seed ${kept})
  if(NOT EXISTS ${OUTPUT}/${seed})
    string(APPEND differences "\n  ${seed}: committed, not written by make_seeds.py")
  endif()
endforeach()
foreach(seed ${written})
  if(NOT EXISTS ${committed}/${seed})
    string(APPEND differences "\n  ${seed}: written by make_seeds.py, not committed")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT}/${seed} ${committed}/${seed}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    string(APPEND differences "\n  ${seed}: differs")
  endif()
endforeach()
if(differences)
  message(FATAL_ERROR "tests/fuzz/corpus is out of date with tests/fuzz/make_seeds.py:${differences}\n"
                      "Regenerate it from the project root with:\n"
                      "  rm -r tests/fuzz/corpus && python3 tests/fuzz/make_seeds.py tests/fuzz/corpus")
endif()
list(LENGTH written count)
message(STATUS "${count} seeds as committed")
