# The package's binary is built as Debian builds packages: its build type
# None, so that nothing overrides Debian's -O2, and dpkg-buildflags' flags
# with every hardening feature on (bind now, fortified functions, stack
# protector, read-only relocations, PIE). Source it: it sets
# debian_cxxflags and debian_ldflags, and the array debian_cmake_args, the
# cmake arguments of such a build.
debian_flag() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
debian_cxxflags="$(debian_flag CPPFLAGS) $(debian_flag CXXFLAGS)"
debian_ldflags=$(debian_flag LDFLAGS)
debian_cmake_args=(
  -DCMAKE_BUILD_TYPE=None
  "-DCMAKE_CXX_FLAGS=$debian_cxxflags"
  "-DCMAKE_EXE_LINKER_FLAGS=$debian_ldflags"
)
unset -f debian_flag
