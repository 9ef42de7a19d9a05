# shellcheck shell=bash
# What a release archive holds besides its program and manual, and the
# check that its README names nothing else of the source tree. Source it;
# packaging/release.sh stages from it and packaging/check_release.sh proves
# the archives against it. The functions print to standard output.
archive_source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# archive_examples: the example instruments and the Makefile recipe, which
# the README converts and shows, as paths in the source tree and so in the
# archive's folder. They are a few KiB.
archive_examples() {
  (cd "$archive_source" && printf '%s\n' examples/*.ins examples/sfx.mk | sort)
}

# archive_readme: the README as an archive carries it. A link to a file of
# the source tree that the archive does not hold keeps its words and says
# where the file is; the page's picture, which it does not hold either, is
# left out, and so is Build from source, which needs the source.
archive_readme() {
  perl -ne '
    if (/^## Build from source$/) {
      $skip = 1;
      print "$_\nThe README of kelpwyn'"'"'s source has the commands that build and test it.\n\n";
      next;
    }
    $skip = 0 if $skip && /^## /;
    next if $skip;
    next if /^!\[[^\]]*\]\((?!LICENSE\))[^)]*\)\s*$/;
    s{\[([^\]]+)\]\((?![a-z]+://|LICENSE\))([^)#]+)\)}{$1 (in kelpwyn'"'"'s source)}g;
    print' "$archive_source/README.md"
}

# readme_names_lacking FOLDER: each file of the source tree, or of a build
# folder (build/, build-NAME/), that FOLDER/README.md names anywhere (prose,
# code or links) and FOLDER does not hold, one a line. A word names a file
# of the tree when it is the path of a tracked file or folder, written with
# a "/" or holding a "." (so that the word "examples" is no folder, but
# "examples/" is).
readme_names_lacking() {
  local folder=$1
  # shellcheck disable=SC2016 # awk's own variables
  git -C "$archive_source" ls-files | awk -v readme="$folder/README.md" '
    { tracked[$0] = 1; path = $0; while (sub(/\/[^\/]*$/, "", path)) tracked[path] = 1 }
    END {
      while ((getline line < readme) > 0) {
        while (match(line, /[A-Za-z0-9_.\/-]+/)) {
          word = substr(line, RSTART, RLENGTH)
          line = substr(line, RSTART + RLENGTH)
          sub(/^(\.\/)+/, "", word)
          path = word ~ /\//
          sub(/[.\/]+$/, "", word)
          if (!path && word !~ /\./) continue
          if (word in tracked || word ~ /^build(-[A-Za-z0-9_-]+)?(\/|$)/) print word
        }
      }
    }' | sort -u | while read -r word; do
    [ -e "$folder/$word" ] || echo "$word"
  done
}
