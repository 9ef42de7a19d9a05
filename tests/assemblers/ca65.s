; ca65, linked by ld65 with no target (-t none): raw bytes
.include "effect.s"
