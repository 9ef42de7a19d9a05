; 64tass: from address 0, no load address (--nostart)
* = 0
.include "effect.s"
