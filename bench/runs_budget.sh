# The budget of the whole runs that bench/measure_runs.sh measures, and its
# judging; source it. Its promises (the harnesses' self-test has a case of
# each):
#   dynamic and package builds  each form at most 1.30 x /bin/true's
#                               instructions, at most 1,400 KiB
#   static build                each form at most 0.30 x /bin/true's
#   nothing measured            a run without its two numbers, or a run
#                               missing, breaks the budget
# judge_runs reads a line a run, "INSTRUCTIONS PEAK-RSS-KIB", in the order of
# run_names (the first, /bin/true, is the floor of the ratios), prints the
# table, and returns 1 when the budget is broken.
run_names=("/bin/true" "cp"
  "dynamic (assembler source)" "dynamic -c (hex list)" "dynamic -b (binary)"
  "package (assembler source)" "package -c (hex list)" "package -b (binary)"
  "static (assembler source)" "static -c (hex list)" "static -b (binary)")
max_dynamic_ratio=1.30
max_static_ratio=0.30
max_rss_kib=1400
# The budget that each row is held to, or none.
ratio_budget=("" "" "$max_dynamic_ratio" "$max_dynamic_ratio" "$max_dynamic_ratio"
  "$max_dynamic_ratio" "$max_dynamic_ratio" "$max_dynamic_ratio"
  "$max_static_ratio" "$max_static_ratio" "$max_static_ratio")
rss_budget=("" "" "$max_rss_kib" "$max_rss_kib" "$max_rss_kib"
  "$max_rss_kib" "$max_rss_kib" "$max_rss_kib" "" "" "")
runs_budget_text="dynamic and package at most ${max_dynamic_ratio} x /bin/true and ${max_rss_kib} KiB, static at most ${max_static_ratio} x /bin/true"

judge_runs() {
  local i=0 count rss floor= ratio mark broken=0
  printf '| %-26s | %12s | %11s | %15s |\n' "run" "instructions" "x /bin/true" "peak RSS (KiB)"
  printf '|%s|%s|%s|%s|\n' "----------------------------" "--------------" "-------------" "-----------------"
  while read -r count rss; do
    [ "$i" -lt "${#run_names[@]}" ] || { echo "a run more than the table has: $count $rss"; broken=1; break; }
    mark=
    if ! [[ "$count" =~ ^[0-9]+$ && "$rss" =~ ^[0-9]+$ ]] || { [ "$i" -gt 0 ] && [ -z "$floor" ]; }; then
      mark=" NOT MEASURED"
      ratio=-
    else
      [ "$i" -gt 0 ] || floor=$count
      ratio=$(awk -v c="$count" -v f="$floor" 'BEGIN { printf "%.3f", c / f }')
      if [ -n "${ratio_budget[$i]}" ] &&
        awk -v c="$count" -v f="$floor" -v m="${ratio_budget[$i]}" 'BEGIN { exit !(c > m * f) }'; then
        mark=" BROKEN"
      fi
      if [ -n "${rss_budget[$i]}" ] && [ "$rss" -gt "${rss_budget[$i]}" ]; then mark=" BROKEN"; fi
    fi
    [ -z "$mark" ] || broken=1
    printf '| %-26s | %12s | %11s | %15s |%s\n' "${run_names[$i]}" "$count" "$ratio" "$rss" "$mark"
    i=$((i + 1))
  done
  if [ "$i" -lt "${#run_names[@]}" ]; then
    echo "not measured: ${run_names[*]:$i}"
    broken=1
  fi
  echo
  if [ "$broken" -ne 0 ]; then
    echo "budget: BROKEN ($runs_budget_text${1:+, $1})"
    return 1
  fi
  echo "budget: met ($runs_budget_text${1:+, $1})"
}
