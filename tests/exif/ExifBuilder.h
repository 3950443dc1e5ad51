#include "../../tools/ExifBuilder.h"
