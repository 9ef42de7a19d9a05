# static_program PROGRAM LABEL: the checks that PROGRAM is a static ELF
# program, which needs nothing of the machine that runs it: no program
# interpreter, no shared library. Each is a check of tests/lib/report.sh
# (source both); each fails on a program that readelf cannot read. The
# harnesses' self-test runs them on a dynamic program, which must fail both,
# and on a static one.
static_program() {
  local program=$1 label=$2 headers
  if headers=$(readelf -l "$program" 2>&1) && ! grep -q INTERP <<<"$headers"; then
    pass "$label: no program interpreter"
  else
    fail "$label: no program interpreter"
  fi
  if headers=$(readelf -d "$program" 2>&1) && ! grep -q NEEDED <<<"$headers"; then
    pass "$label: no shared library needed"
  else
    fail "$label: no shared library needed"
  fi
}
