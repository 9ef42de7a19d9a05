# Converts every instrument in instruments/ into assembler source in sfx/.
# Safe with make -j: each rule writes only its own target.
#   make -f sfx.mk -j KELPWYN=path/to/kelpwyn
KELPWYN ?= kelpwyn
INSTRUMENTS ?= instruments
SFX ?= sfx
EFFECTS := $(patsubst $(INSTRUMENTS)/%.ins,$(SFX)/%.s,$(wildcard $(INSTRUMENTS)/*.ins))

# A failed conversion leaves what it wrote before the error; deleting it
# keeps it from passing for an up-to-date effect on the next make.
.DELETE_ON_ERROR:

all: $(EFFECTS)

$(SFX)/%.s: $(INSTRUMENTS)/%.ins | $(SFX)
	$(KELPWYN) $< $@

$(SFX):
	mkdir -p $@

.PHONY: all
