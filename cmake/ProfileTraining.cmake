# Runs the instrumented compiler over the training set: the test samples, the example and a generated program of 7,000 lines
# (the benchmark's generator; the benchmark itself uses other sizes, which
# give other programs).
#   cmake -DQSC=... -DGENERATOR=... -DSOURCE=... -DPROFILE=... -DSTAMP=... -P ...
cmake_minimum_required(VERSION 3.20)

file(GLOB old "${PROFILE}/*.gcda")
if(old)
  file(REMOVE ${old})
endif()
set(work "${PROFILE}/scripts")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

execute_process(COMMAND "${GENERATOR}" -emit "${work}" -sizes 7000
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the training program could not be generated")
endif()

set(samples "${SOURCE}/compiler/tests/samples")
set(runs
  "-c|${work}/bench7000.q"
  "-c|-g|${SOURCE}/examples/hello.q"
  "-c|${samples}/language.q"
  "-c|${samples}/hooks.q"
  "-c|${samples}/constants.q"
  "-c|${samples}/crlf.q"
  "-c|-L${samples}/inc|${samples}/includes.q"
  "-c|-dbase=body@${samples}/body.dbc|${samples}/candb.q"
  "-c|${samples}/syntax.q")
foreach(run ${runs})
  string(REPLACE "|" ";" arguments "${run}")
  # Samples with errors train the error paths: their exit code is expected.
  execute_process(COMMAND "${QSC}" ${arguments} WORKING_DIRECTORY "${work}"
                  OUTPUT_QUIET ERROR_QUIET)
endforeach()
file(TOUCH "${STAMP}")
