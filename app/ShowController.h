#pragma once

// The show's rules, under the name the tests include them by.
#include "ShowRules.h"
