#pragma once

// The EXIF line, under the name the tests include it by.
#include "ExifLine.h"
