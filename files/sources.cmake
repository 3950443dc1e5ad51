# The file layer's sources: the one list that this folder's library and the
# fuzzers (fuzz/CMakeLists.txt) both build from.
set(PEXARO_FILES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/FileAccess.cpp
)
