; xa: raw output
#include "effect.s"
