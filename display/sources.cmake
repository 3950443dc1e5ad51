# The display library's sources: the one list that this folder's library and
# the loader fuzzers (fuzz/CMakeLists.txt) both build from.
set(PEXARO_DISPLAY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BitmapLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EffectCanvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExifLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileIdentity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fitting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeifLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JpegLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Orientation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PicturePreparer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PictureRead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShowStep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TiffLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebpLoader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WholePicture.cpp
)
