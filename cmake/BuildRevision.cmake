# Run at every build (cmake -P): writes the version and the git revision of
# the source tree into a header, touching it only when they changed, so that
# only the version text is compiled again. Outside a git checkout of this
# tree, or without git, the revision is left empty.
#   -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... [-DGIT=/usr/bin/git]
set(revision "")
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # A tree unpacked inside some other checkout must not take its revision.
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
  endif()
  if(NOT failed AND top STREQUAL source)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                    OUTPUT_VARIABLE revision RESULT_VARIABLE failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(failed)
      set(revision "")
    else()
      execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                      OUTPUT_VARIABLE changes ERROR_QUIET)
      if(NOT changes STREQUAL "")
        string(APPEND revision "-modified")
      endif()
    endif()
  endif()
endif()

set(content "// Written at build time; do not edit.
#pragma once
#define KVR_VERSION \"${VERSION}\"
#define KVR_REVISION \"${revision}\"
")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
