; ACME: from address 0, plain output (-f plain)
* = 0
!source "effect.s"
