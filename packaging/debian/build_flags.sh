# The package's binary is built as Debian builds packages: its build type
# None, so that nothing overrides Debian's -O2, and dpkg-buildflags' flags
# with every hardening feature on (bind now, fortified functions, stack
# protector, read-only relocations, PIE). Source it: it sets
# debian_cxxflags and debian_ldflags, and exports them as
# KELPWYN_DEBIAN_CXXFLAGS and KELPWYN_DEBIAN_LDFLAGS for the CMake presets
# that build with them (package, warnings-debian).
debian_flag() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
debian_cxxflags="$(debian_flag CPPFLAGS) $(debian_flag CXXFLAGS)"
debian_ldflags=$(debian_flag LDFLAGS)
export KELPWYN_DEBIAN_CXXFLAGS=$debian_cxxflags KELPWYN_DEBIAN_LDFLAGS=$debian_ldflags
unset -f debian_flag
