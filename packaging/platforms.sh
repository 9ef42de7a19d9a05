# Reads the list of platforms, platforms.txt at the top of the tree. Source
# it; the functions print to standard output.
platforms_file=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/platforms.txt

# kelpwyn_version: the version, from the one place that holds it, the
# project() line of CMakeLists.txt.
kelpwyn_version() {
  sed -n 's/^project(kelpwyn VERSION \([0-9.]*\).*/\1/p' "$(dirname "$platforms_file")/CMakeLists.txt"
}

# platform_names [FIELD VALUE]: every platform's name, in the list's order,
# or only those whose FIELD is VALUE.
platform_names() {
  awk -v field="${1:-}" -v want="${2:-}" '
    $1 == "platform" { name = $2; if (field == "") print name; next }
    field != "" && $1 == field && substr($0, length($1) + 2) == want { print name }
  ' "$platforms_file"
}

# platform_field NAME FIELD: that field's value; fails when it has none.
platform_field() {
  awk -v name="$1" -v field="$2" '
    $1 == "platform" { current = $2; next }
    current == name && $1 == field { print substr($0, length($1) + 2); found = 1; exit }
    END { exit !found }
  ' "$platforms_file"
}

# platform_artifact NAME VERSION: the release file's name.
platform_artifact() {
  local artifact
  artifact=$(platform_field "$1" artifact) || return 1
  echo "${artifact//@VERSION@/$2}"
}

# platform_readme_row NAME VERSION: the platform's row of the README's
# Download table.
platform_readme_row() {
  printf '| `%s` | %s | %s |\n' "$(platform_artifact "$1" "$2")" \
    "$(platform_field "$1" for)" "$(platform_field "$1" holds)"
}

# platform_contributing_row NAME: the platform's row of CONTRIBUTING.md's
# table of platforms.
platform_contributing_row() {
  printf '| `%s` | `%s` | %s | %s | %s |\n' "$1" "$(platform_field "$1" triple)" \
    "$(platform_field "$1" emulator)" "$(platform_field "$1" leg)" \
    "$(platform_field "$1" release)"
}

# released_platforms [NAME...]: the names given, each a platform with a
# release, or every platform with a release when none is given; fails,
# saying why, on a name that is neither.
released_platforms() {
  local name kind
  if [ $# -eq 0 ]; then
    for name in $(platform_names); do
      [ "$(platform_field "$name" release)" = none ] || echo "$name"
    done
    return 0
  fi
  for name in "$@"; do
    kind=$(platform_field "$name" release) || { echo "no platform $name" >&2; return 1; }
    [ "$kind" != none ] || { echo "$name has no release" >&2; return 1; }
    echo "$name"
  done
}
