# The libraries of the picture kinds decoded whole (WholePicture.h), found the
# same way by this folder's library and the loader fuzzers.
find_package(PkgConfig REQUIRED)
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)
pkg_check_modules(PEXARO_WEBP REQUIRED IMPORTED_TARGET libwebp libwebpdemux)
pkg_check_modules(PEXARO_HEIF REQUIRED IMPORTED_TARGET libheif>=1.15)
set(PEXARO_PICTURE_LIBRARIES PNG::PNG TIFF::TIFF PkgConfig::PEXARO_WEBP PkgConfig::PEXARO_HEIF)
