#!/usr/bin/env bash
# Runs the end-to-end cases of tests/e2e/cases.txt against one kelpwyn
# executable, as a user runs it: each case in a fresh folder, checking the
# exit status, the exact standard output, the destination's bytes or its
# absence, and that every other file laid for the case is untouched and
# nothing else appeared. Every case runs under its timeout, whichever way its
# standard output goes; a destination that differs is reported at the first
# offset that differs, counted from 0. It exits 0 when every case passed and
# one at least ran, 1 when a case failed, 2 on a table's error (a file or a
# message that does not exist). tests/e2e/runner_self_test.sh has a case of
# each of these promises.
#
# usage: tests/e2e/run_cases.sh [OPTION]... EXE
#   --exec-prefix CMD  start EXE through this launcher, its words split on
#                      blanks: wine64, "qemu-s390x -L /usr/s390x-linux-gnu",
#                      tests/e2e/in_root.sh ROOT, ...
#   --crlf             EXE writes text with CR LF line ends (Windows): every
#                      expected text's "\n" becomes "\r\n"
#   --cases FILE       run the cases of FILE in place of tests/e2e/cases.txt
#                      (its files are still looked for where cases.txt's are)
#   --timeout SECONDS  a case that runs longer has hung: it fails, and after
#                      three in a row the rest fail unrun (default 30)
#   --without FEATURE  the platform lacks FEATURE (repeatable); the cases
#                      that need it are skipped, and the summary says why.
#                      A feature that the machine lacks but the platform
#                      has (not root, no FUSE) skips its cases too, but where
#                      CI is set it fails them: CI must run every case that
#                      the platform can
#   --utf8-names       EXE takes its arguments as UTF-8 text, as node
#                      decodes them (the npm command): the cases that need
#                      byte-names are skipped and those that need utf8-names
#                      run, where otherwise it is the other way round
#   --scratch DIR      lay the case folders in DIR and keep those of failed
#                      cases there (default: a new temporary folder, removed
#                      afterwards)
#   --only TEXT        run only the cases whose name contains TEXT
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=../lib/report.sh
. "$root/tests/lib/report.sh"

prefix=()
utf8_names=0
crlf=0
without=" "
scratch=
keep_failures=0
only=
cases_file=$here/cases.txt
case_timeout=30
while [ $# -gt 1 ]; do
  case $1 in
    --exec-prefix) read -r -a prefix <<<"$2"; shift 2 ;;
    --crlf) crlf=1; shift ;;
    --without) without+="$2 "; shift 2 ;;
    --cases) cases_file=$(realpath "$2"); shift 2 ;;
    --timeout) case_timeout=$2; shift 2 ;;
    --utf8-names) utf8_names=1; shift ;;
    --scratch) scratch=$2; keep_failures=1; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -ne 1 ]; then
  sed -n '/^# usage:/,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
fi
exe=$1
# node 20 reads the whole certificate bundle that NODE_EXTRA_CA_CERTS names
# at every start: 85 ms of CPU a case, more than the case itself, where a
# machine sets it. No case makes a request.
unset NODE_EXTRA_CA_CERTS
# Under a launcher the executable may live where only the launcher sees it
# (inside a chroot, say); otherwise it must be here.
if [ -e "$exe" ]; then
  exe=$(realpath "$exe")
elif [ ${#prefix[@]} -eq 0 ]; then
  echo "no executable at $exe" >&2
  exit 2
fi
# The cases run in their own folders: a launcher named by a relative path
# must still be found there.
if [ ${#prefix[@]} -gt 0 ] && [[ "${prefix[0]}" == */* ]] && [ -e "${prefix[0]}" ]; then
  prefix[0]=$(realpath "${prefix[0]}")
fi
if [ "$utf8_names" -eq 1 ]; then without+="byte-names "; else without+="utf8-names "; fi

# What this machine lacks, found by looking, with why: unlike what --without
# declares, CI could have had it.
lacking=" "
declare -A lack_reason
lacks() {
  lacking+="$1 "
  lack_reason[$1]=$2
}
[ -c /dev/full ] || lacks dev-full "no /dev/full"
command -v prlimit >/dev/null || lacks file-size-limit "no prlimit (Debian: util-linux)"

made_scratch=0
if [ -z "$scratch" ]; then
  scratch=$(mktemp -d)
  made_scratch=1
else
  mkdir -p "$scratch"
  scratch=$(realpath "$scratch")
fi
# A run cut short may leave a case's folders mounted in the scratch folder,
# and the failing disks' server running.
unmount_scratch() {
  awk -v s="$scratch/" 'index($2, s) == 1 { print $2 }' /proc/mounts | tac | xargs -r umount -l
}
leave_scratch() {
  unmount_scratch
  if [ -n "$failing_server" ]; then
    # Unmounted, the server ends of itself; one cut short while it started
    # ends on the signal (and unmounts, once mounted).
    kill "$failing_server" 2>/dev/null
    wait "$failing_server"
    unmount_scratch
    rm -rf "$failing_disks"
  fi
  [ "$made_scratch" -eq 0 ] || rm -rf "$scratch"
}
failing_server=
trap leave_scratch EXIT

# A failing disk is a FUSE folder of failing_fs.py (Debian: python3-fusepy),
# which only root mounts here. Debian's own python3 has the module, whatever
# python3 comes first on PATH; KELPWYN_FUSE_PYTHON names another.
fuse_python=${KELPWYN_FUSE_PYTHON:-/usr/bin/python3}
if [ ! -c /dev/fuse ]; then
  lacks failing-disk "no /dev/fuse"
elif [ "$(id -u)" -ne 0 ]; then
  lacks failing-disk "not root, who alone mounts FUSE here"
elif ! "$fuse_python" -c "import fusepy" 2>/dev/null; then
  lacks failing-disk "$fuse_python cannot import fusepy (Debian: python3-fusepy)"
fi

# The failing folders of every case are folders of one FUSE mount, served
# from the first case that needs one to the end of the run: the server's
# start and mount cost more than most cases.
failing_disks=$scratch/failing-disks
start_failing_disks() {
  mkdir -p "$failing_disks/mounted" "$failing_disks/backing"
  "$fuse_python" "$here/failing_fs.py" "$failing_disks/backing" "$failing_disks/mounted" \
    2>>"$failing_disks/log" &
  failing_server=$!
  local waited=0
  until grep -qF " $failing_disks/mounted fuse" /proc/mounts; do
    [ "$waited" -lt 100 ] || table_error "cannot mount the failing disks: $(cat "$failing_disks/log")"
    sleep 0.05
    waited=$((waited + 1))
  done
}

# A full disk is a tiny tmpfs, filled up: only root can mount one.
mkdir -p "$scratch/probe"
if mount -t tmpfs -o size=16k kelpwyn-probe "$scratch/probe" 2>/dev/null; then
  umount "$scratch/probe"
else
  lacks full-disk "cannot mount a tmpfs (only root can)"
fi
rmdir "$scratch/probe"

# Table values are written with backslash escapes (\n, \t, \xHH, \\); a
# quoted text keeps its blanks.
decode() { printf '%b' "$1"; }
# decode_to VAR VALUE: decoded into VAR without a subshell (a case reads
# dozens of values, and each subshell is a fork), trailing newlines dropped
# as a command substitution drops them.
decode_to() {
  local -n into=$1
  printf -v into '%b' "$2"
  while [[ "$into" == *$'\n' ]]; do into=${into%$'\n'}; done
}
unquote() {
  local v=$1
  v=${v#\"}
  decode "${v%\"}"
}
to_platform_text() {
  if [ "$crlf" -eq 1 ]; then perl -pe 's/\n/\r\n/g'; else cat; fi
}

# One case's description, filled while its lines are read.
reset_case() {
  case_name=
  case_needs=()
  case_files=()     # NAME, then its content in $case_dir/laid/NAME
  case_dirs=()
  case_full_dirs=()
  case_failing_dirs=() # NAME:BYTES
  case_file_size_limit=
  case_stdout_closed=0
  case_args=()
  case_status=
  case_dests=()     # NAME
  case_dest_kind=() # absent or present; the content in $case_dir/expected/N
}

new_case_dir() {
  case_number=$((case_number + 1))
  case_dir=$scratch/case-$case_number
  mkdir -p "$case_dir/laid" "$case_dir/expected" "$case_dir/work"
  : >"$case_dir/stdout.expected"
}

table_error() {
  echo "${cases_file##*/} line $line_number: $*" >&2
  exit 2
}

# table_file FOLDER NAME: a file that the table names must exist: a
# misspelt name is the table's mistake, not an empty file.
table_file() {
  [ -n "$2" ] && [ -f "$1/$2" ] || table_error "no such file: ${1#"$root/"}/$2"
}

# is_text FILE: holds only printable ASCII and white space.
is_text() { ! LC_ALL=C grep -q '[^[:print:][:space:]]' "$1"; }

# difference LABEL EXPECTED ACTUAL: what differs, for the failure report. For
# text, both as a diff; for bytes, the first offset that differs, with the
# bytes around it in each.
difference() {
  local label=$1 expected=$2 actual=$3
  if is_text "$expected" && is_text "$actual"; then
    echo "   $label, expected (-) and got (+):"
    diff -u --label expected --label got "$expected" "$actual" | tail -n +3 | head -n 40 |
      sed 's/\r$/<CR>/; s/^/     /'
    return
  fi
  local offset from
  offset=$(cmp "$expected" "$actual" 2>/dev/null | sed -n 's/.*differ: \(byte\|char\) \([0-9]*\).*/\2/p')
  if [ -z "$offset" ]; then
    offset=$(($(stat -c %s "$expected") < $(stat -c %s "$actual") ? $(stat -c %s "$expected") : $(stat -c %s "$actual")))
    echo "   $label: one is a prefix of the other; expected $(stat -c %s "$expected") bytes, got $(stat -c %s "$actual")"
  else
    offset=$((offset - 1))
    echo "   $label: the first difference is at byte offset $offset (expected $(stat -c %s "$expected") bytes, got $(stat -c %s "$actual"))"
  fi
  from=$((offset > 8 ? offset - 8 : 0))
  echo "     expected from offset $from:$(od -An -tx1 -j "$from" -N 17 "$expected" | tr -s ' \n' ' ')"
  echo "     got from offset $from:     $(od -An -tx1 -j "$from" -N 17 "$actual" | tr -s ' \n' ' ')"
}

# KIND VALUE > content: empty | text "..." | hex HH ... | example F | fixture F
# | text-file F | bytes-file F (the last two from tests/e2e/expected/)
# | message OUTCOME (the command's words for it, from the converter's table
# as tests/e2e/expected/messages.txt holds it).
content_of() {
  local kind=$1 value=$2
  case $kind in
    empty) ;;
    text) if [ "$crlf" -eq 1 ]; then unquote "$value" | to_platform_text; else unquote "$value"; fi ;;
    raw-text) unquote "$value" ;;
    hex) for h in $value; do printf "\\x$h"; done ;;
    example) table_file "$root/examples" "$value" && cat "$root/examples/$value" ;;
    fixture) table_file "$here/fixtures" "$value" && cat "$here/fixtures/$value" ;;
    text-file) table_file "$here/expected" "$value" && to_platform_text <"$here/expected/$value" ;;
    bytes-file) table_file "$here/expected" "$value" && cat "$here/expected/$value" ;;
    message)
      [ -n "${message_of[$value]+set}" ] || table_error "no message named $value in tests/e2e/expected/messages.txt"
      if [ "$crlf" -eq 1 ]; then printf '%b' "${message_of[$value]}" | to_platform_text; else printf '%b' "${message_of[$value]}"; fi
      ;;
    *) table_error "unknown content kind: $kind" ;;
  esac
}

# The words of each outcome's message, escapes and all, by its name: read
# once, not once a case.
declare -A message_of
while IFS=$'\t' read -r message_name message_words; do
  [[ "$message_name" == \#* ]] || message_of[$message_name]=$message_words
done <"$here/expected/messages.txt"

run_case() {
  [ -z "$case_name" ] && return
  if [ -n "$only" ] && [[ "$case_name" != *"$only"* ]]; then
    rm -rf "$case_dir"
    return
  fi
  for need in "${case_needs[@]}"; do
    if [[ "$without" == *" $need "* ]]; then
      rm -rf "$case_dir"
      skip "$case_name" "needs $need"
      return
    fi
    if [[ "$lacking" == *" $need "* ]]; then
      rm -rf "$case_dir"
      if [ -n "${CI:-}" ]; then
        fail "$case_name: needs $need, which this machine lacks: ${lack_reason[$need]} (CI runs every case that the platform can; a platform without it says --without $need)"
      else
        skip "$case_name" "needs $need: ${lack_reason[$need]}"
      fi
      return
    fi
  done
  [ -n "$case_status" ] || table_error "case '$case_name' has no status"
  if [ "$hung_in_a_row" -ge 3 ]; then
    rm -rf "$case_dir"
    fail "$case_name: not run, since the last $hung_in_a_row cases hung"
    return
  fi

  local work=$case_dir/work name
  for name in "${case_dirs[@]}"; do mkdir -p "$work/$name"; done
  local expected_entries=("${case_dirs[@]}" "${case_files[@]}")
  for name in "${case_full_dirs[@]}"; do
    mkdir -p "$work/$name"
    mount -t tmpfs -o size=16k kelpwyn-full "$work/$name" || table_error "cannot mount $name"
    cat /dev/zero >"$work/$name/filler" 2>/dev/null
    expected_entries+=("$name" "$name/filler")
  done
  for name in "${case_files[@]}"; do cp "$case_dir/laid/$name" "$work/$name"; done
  # Each failing folder is a new disk of the failing disks' mount, named
  # by its limit (failing_fs.py), bound in place.
  local failing mounted=() disks=() disk i
  for failing in "${case_failing_dirs[@]}"; do
    name=${failing%:*}
    [ -n "$failing_server" ] || start_failing_disks
    disk=${failing##*:}.$case_number.${#disks[@]}
    mkdir -p "$work/$name" "$failing_disks/backing/$disk"
    mount --bind "$failing_disks/mounted/$disk" "$work/$name" ||
      table_error "cannot mount a failing folder at $name"
    mounted+=("$work/$name")
    disks+=("$disk")
    expected_entries+=("$name")
  done

  # An absolute path in the arguments names a place outside the case's
  # folder, which must stay as it was.
  local arg outside=()
  for arg in "${case_args[@]}"; do
    [[ "$arg" == /?* ]] && [ ! -e "$arg" ] && [ ! -L "$arg" ] && outside+=("$arg")
  done

  local status
  if [ "$case_stdout_closed" -eq 1 ]; then
    # Standard output is a pipe whose reading end is already closed, so that
    # the first write to it fails at once (or raises SIGPIPE), every time.
    (cd "$work" && timeout -k 5 "$case_timeout" perl -e 'pipe(my $r, my $w) or die "pipe: $!";
      close $r; open(STDOUT, ">&", $w) or die "dup: $!"; close $w; exec @ARGV or die "exec: $!"' \
      -- "${prefix[@]}" "$exe" "${case_args[@]}" </dev/null 2>"$case_dir/stderr")
    status=$?
  elif [ -z "$case_file_size_limit" ]; then
    (cd "$work" && timeout -k 5 "$case_timeout" "${prefix[@]}" "$exe" "${case_args[@]}" \
      </dev/null >"$case_dir/stdout" 2>"$case_dir/stderr")
    status=$?
  else
    # The limit is the program's alone, and its messages go through a pipe,
    # which no file-size limit applies to.
    (cd "$work" && timeout -k 5 "$case_timeout" prlimit --fsize="$case_file_size_limit" -- "${prefix[@]}" "$exe" \
      "${case_args[@]}" </dev/null 2>"$case_dir/stderr" | cat >"$case_dir/stdout"
      exit "${PIPESTATUS[0]}")
    status=$?
  fi
  for name in "${mounted[@]}"; do umount "$name"; done
  for i in "${!disks[@]}"; do
    # What reached the folder is what its disk's backing folder holds: every
    # write reached the server before the program could exit.
    cp -a "$failing_disks/backing/${disks[$i]}/." "$work/${case_failing_dirs[$i]%:*}/"
    rm -rf "${failing_disks:?}/backing/${disks[$i]}"
  done
  for name in "${case_full_dirs[@]}"; do
    # Keep what the program left there for the checks below.
    cp -a "$work/$name" "$work/$name.kept" && umount "$work/$name" &&
      rmdir "$work/$name" && mv "$work/$name.kept" "$work/$name"
  done

  local problems=() details=() i
  if [ "$status" -eq 124 ]; then
    problems+=("hung: still running after $case_timeout s")
    hung_in_a_row=$((hung_in_a_row + 1))
  else
    hung_in_a_row=0
    [ "$status" = "$case_status" ] || problems+=("exit status $status, expected $case_status")
  fi
  for arg in "${outside[@]}"; do
    if [ -e "$arg" ] || [ -L "$arg" ]; then
      problems+=("$arg appeared, outside the case's folder")
      rm -rf "$arg"
    fi
  done
  if [ "$case_stdout_closed" -eq 0 ] && ! cmp -s "$case_dir/stdout" "$case_dir/stdout.expected"; then
    problems+=("standard output differs")
    details+=("$(difference "standard output" "$case_dir/stdout.expected" "$case_dir/stdout")")
  fi
  for i in "${!case_dests[@]}"; do
    name=${case_dests[$i]}
    if [ "${case_dest_kind[$i]}" = absent ]; then
      [ ! -e "$work/$name" ] || problems+=("$name exists")
    elif [ ! -f "$work/$name" ]; then
      problems+=("$name was not written")
    else
      expected_entries+=("$name")
      if ! cmp -s "$work/$name" "$case_dir/expected/$i"; then
        problems+=("$name differs")
        details+=("$(difference "$name" "$case_dir/expected/$i" "$work/$name")")
      fi
    fi
  done
  local -A is_dest=() expected_entry=()
  for name in "${case_dests[@]}"; do is_dest[$name]=1; done
  for name in "${case_files[@]}"; do
    if [ -z "${is_dest[$name]:-}" ]; then
      cmp -s "$work/$name" "$case_dir/laid/$name" 2>/dev/null || problems+=("$name was changed")
    fi
  done
  # Every entry under the case's folder, hidden ones too, listed in this
  # shell: a case lists a few, and find, sed and sort cost a fork each.
  for name in "${expected_entries[@]}"; do expected_entry[$name]=1; done
  local entry extra=()
  shopt -s globstar dotglob nullglob
  for entry in "$work"/**; do
    entry=${entry#"$work"/}
    [ -z "$entry" ] || [ -n "${expected_entry[$entry]:-}" ] || extra+=("$entry")
  done
  shopt -u globstar dotglob nullglob
  [ ${#extra[@]} -eq 0 ] || problems+=("unexpected files: ${extra[*]} ")

  # What the program (or its launcher) said on standard error tells why.
  if [ ${#problems[@]} -gt 0 ] && [ -s "$case_dir/stderr" ]; then
    problems+=("standard error: $(head -c 300 "$case_dir/stderr" | tr '\n' ' ')")
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    pass "$case_name"
    rm -rf "$case_dir"
  else
    local IFS=';'
    if [ "$keep_failures" -eq 1 ]; then problems+=(" kept in $case_dir"); fi
    fail "$case_name: ${problems[*]}"
    [ ${#details[@]} -eq 0 ] || printf '%s\n' "${details[@]}"
  fi
}

# take KEYWORD REST: one line of the table.
declare -A lead_forms
size_limits=()
take() {
  local keyword=$1 rest=$2 name kind index word words
  case $keyword in
    case)
      run_case
      reset_case
      new_case_dir
      case_name=$rest
      ;;
    needs) case_needs+=("$rest") ;;
    dir)
      decode_to name "$rest"
      case_dirs+=("$name")
      ;;
    full-dir)
      decode_to name "$rest"
      case_full_dirs+=("$name")
      case_needs+=(full-disk)
      ;;
    failing-dir)
      decode_to name "${rest%% *}"
      case_failing_dirs+=("$name:${rest#* }")
      case_needs+=(failing-disk)
      ;;
    file-size-limit)
      case_file_size_limit=$rest
      case_needs+=(file-size-limit)
      ;;
    file)
      decode_to name "${rest%% *}"
      rest=${rest#* }
      [[ "$name" != */* ]] || mkdir -p "$case_dir/laid/${name%/*}"
      # A laid file is the same on every platform: no line-end translation.
      kind=${rest%% *}
      [ "$kind" = text ] && kind=raw-text
      content_of "$kind" "${rest#* }" >"$case_dir/laid/$name"
      case_files+=("$name")
      ;;
    args)
      read -r -a words <<<"$rest"
      for word in "${words[@]}"; do
        decode_to word "$word"
        case_args+=("$word")
      done
      ;;
    many-args)
      decode_to word "${rest#* }"
      for ((index = 0; index < ${rest%% *}; index++)); do case_args+=("$word"); done
      case_needs+=(long-command-line)
      ;;
    long-arg)
      decode_to word "${rest#* }"
      case_args+=("$(printf "%${rest%% *}s" "" | tr ' ' "$word")")
      case_needs+=(long-command-line)
      ;;
    status) case_status=$rest ;;
    stdout)
      if [ "$rest" = closed ]; then
        case_stdout_closed=1
      else
        content_of "${rest%% *}" "${rest#* }" >"$case_dir/stdout.expected"
      fi
      ;;
    dest)
      decode_to name "${rest%% *}"
      rest=${rest#* }
      index=${#case_dests[@]}
      case_dests+=("$name")
      if [ "$rest" = absent ]; then
        case_dest_kind+=(absent)
      else
        case_dest_kind+=(present)
        content_of "${rest%% *}" "${rest#* }" >"$case_dir/expected/$index"
      fi
      ;;
    lead) lead_forms[${rest%% *}]=${rest#* } ;;
    limits) read -r -a size_limits <<<"$rest" ;;
    limited)
      # Two cases for each size of the limits line: EXAMPLE converted with
      # OPTION ("-" for none) under that file-size limit, and into a folder
      # on a disk that fails past that size. A limit below the output's size
      # leaves its first bytes and the write message; any other, the whole
      # output and success.
      local example=${rest%% *} option kind_value limit whole size how out
      rest=${rest#* }
      option=${rest%% *}
      kind_value=${rest#* }
      [ "$option" != - ] || option=
      [ ${#size_limits[@]} -gt 0 ] || table_error "limited before a limits line"
      whole=$scratch/limited-$line_number
      content_of "${kind_value%% *}" "${kind_value#* }" >"$whole"
      size=$(stat -c %s "$whole")
      for limit in "${size_limits[@]}"; do
        for how in file-size-limit failing-dir; do
          if [ "$how" = file-size-limit ]; then
            take case "$example ${option:-(no option)} under a file-size limit of $limit bytes ($size to write)"
            take file-size-limit "$limit"
            out=out
          else
            take case "$example ${option:-(no option)} on a disk that fails past $limit bytes ($size to write)"
            take failing-dir "disk $limit"
            out=disk/out
          fi
          take file "in.ins example $example"
          take args "in.ins $out $option"
          if [ "$limit" -lt "$size" ]; then
            take status 1
            take stdout 'message unwritable'
            local index=${#case_dests[@]}
            case_dests+=("$out")
            case_dest_kind+=(present)
            head -c "$limit" "$whole" >"$case_dir/expected/$index"
          else
            take status 0
            take dest "$out $kind_value"
          fi
        done
      done
      # Only the folders of failed cases stay in a --scratch folder.
      rm -f "$whole"
      ;;
    form)
      # A whole case in one row: FORM OPTION... [# NOTE].
      local form=${rest%% *} options note=
      options=${rest#"$form"}
      if [[ "$options" == *" # "* ]]; then
        note=${options#* # }
        options=${options%% # *}
      fi
      options=${options# }
      [ -n "${lead_forms[$form]:-}" ] || table_error "no lead line for the form $form"
      take case "${options:-no option}: $form${note:+, $note}"
      take file "lead.ins example lead.ins"
      take args "lead.ins out $options"
      take status 0
      take dest "out ${lead_forms[$form]}"
      ;;
    *) table_error "unknown keyword: $keyword" ;;
  esac
}

case_number=0
line_number=0
hung_in_a_row=0
reset_case
while IFS= read -r line || [ -n "$line" ]; do
  line_number=$((line_number + 1))
  [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
  keyword=${line%% *}
  rest=${line#"$keyword"}
  take "$keyword" "${rest# }"
done <"$cases_file"
run_case

report_summary e2e
