# The EXIF reader's sources: the one list that this folder's library and the
# fuzzers (fuzz/CMakeLists.txt) both build from.
set(PEXARO_EXIF_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ExifOrientation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JpegSegments.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JpegSegments.h
  ${CMAKE_CURRENT_LIST_DIR}/TiffBytes.h
  ${CMAKE_CURRENT_LIST_DIR}/U_exif.cpp
)
