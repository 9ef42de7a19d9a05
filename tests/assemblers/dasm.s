; dasm: 6502 code from address 0, raw output (-f3)
	processor 6502
	org 0
	include "effect.s"
