# Profile-guided optimisation of the script compiler (ZK_PGO, GCC, native
# builds). A first build of the compiler in <build>/pgo-training, instrumented,
# compiles a training set of scripts (cmake/ProfileTraining.cmake); qsc and
# the libraries it is made of are then compiled with the profile it wrote.
# The training build configures this same project with ZK_PGO_GENERATE set to
# the folder the profile goes to.
include(ExternalProject)

# In the instrumented build every object writes its counts into the profile
# folder, under its path relative to the build folder, so that the objects of
# the optimised build find theirs.
macro(zk_profile_generate_flags)
  if(ZK_PGO_GENERATE)
    add_compile_options(-fprofile-generate -fprofile-update=single
                        -fprofile-dir=${ZK_PGO_GENERATE}
                        -fprofile-prefix-path=${CMAKE_BINARY_DIR})
    add_link_options(-fprofile-generate)
  endif()
endmacro()

# The static and object libraries a target is made of, the target itself
# included when it is one of those or an executable.
function(zk_collect_built_from target out)
  set(seen ${${out}})
  if(NOT TARGET ${target} OR ${target} IN_LIST seen)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  if(imported OR NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  list(APPEND seen ${target})
  get_target_property(libs ${target} LINK_LIBRARIES)
  if(libs)
    foreach(lib ${libs})
      zk_collect_built_from(${lib} seen)
    endforeach()
  endif()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(zk_setup_profile_guided)
  if(NOT ZK_PGO OR ZK_PGO_GENERATE)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR CMAKE_CROSSCOMPILING OR ZK_SANITIZE)
    message(STATUS "ZK_PGO: only for native GCC builds without sanitizers; left out")
    return()
  endif()
  set(training ${CMAKE_BINARY_DIR}/pgo-training)
  set(profile ${CMAKE_BINARY_DIR}/pgo-profile)
  set(stamp ${profile}/trained.stamp)
  ExternalProject_Add(zk_pgo_training
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${training}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DZK_BUILD_TESTS=OFF -DZK_BUILD_BENCHMARKS=ON
               -DZK_PGO=OFF -DZK_PGO_GENERATE=${profile}
               -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${training} --target qsc qsc_bench
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${training}/bin/qsc ${training}/bin/qsc_bench
    INSTALL_COMMAND "")
  # Each new instrumented compiler is trained once.
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DQSC=${training}/bin/qsc -DGENERATOR=${training}/bin/qsc_bench
            -DSOURCE=${PROJECT_SOURCE_DIR} -DPROFILE=${profile} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/ProfileTraining.cmake
    DEPENDS zk_pgo_training ${training}/bin/qsc ${PROJECT_SOURCE_DIR}/cmake/ProfileTraining.cmake
    COMMENT "Training the instrumented compiler"
    VERBATIM)
  add_custom_target(zk_pgo_profile DEPENDS ${stamp})

  # The generated parser names its own path in #line marks, which differs
  # between the two builds: only the source locations of its functions differ
  # then, not their code.
  set(use -fprofile-use -fprofile-dir=${profile} -fprofile-prefix-path=${CMAKE_BINARY_DIR}
          -fprofile-partial-training -Wno-missing-profile -Wno-coverage-mismatch)
  set(targets "")
  zk_collect_built_from(qsc targets)
  foreach(target ${targets})
    target_compile_options(${target} PRIVATE ${use})
    add_dependencies(${target} zk_pgo_profile)
    # A new profile recompiles the objects.
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    if(sources)
      set_property(SOURCE ${sources} DIRECTORY ${dir} APPEND PROPERTY OBJECT_DEPENDS ${stamp})
    endif()
  endforeach()
  list(JOIN targets " " shown)
  message(STATUS "ZK_PGO: profile-guided: ${shown}")
endfunction()
