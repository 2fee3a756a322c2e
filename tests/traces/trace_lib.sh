# Sourced by the trace scripts (replay_case.sh, tools/record_traces.sh).
#   prepare_share            the site share of a run: access codes 1234 and
#                            123456 (a case's -E words run with 123456)
#   trace_field TRACE KEY    a field of the trace's header line
#   replay_options TRACE     the header's option words without the link words
#                            (-c -b -U -u -I -W -L), -E given the production code
#   wait_for_line FILE RE    waits up to 10 s for a line of FILE matching RE
#   normalise                dates of stdin as <date>, the link's port as <port>,
#                            the scratch directory (mktemp -d) as <work>
access_production=123456
prepare_share() {
  mkdir -p share/tools/vorn share/info/tavi share/config share/units
  printf 'service 1234\nproduction %s\n' "$access_production" > share/tools/vorn/access.cfx
}
trace_field() {
  head -n 1 "$1" | tr '\t' '\n' | sed -n "s/^$2=//p"
}
replay_options() {
  for word in $(trace_field "$1" options); do
    case "$word" in
      -c*|-b*|-U*|-u*|-I*|-W*|-L*) ;;
      -E*|-e*) printf '%s\n' "-E$access_production" ;;
      *) printf '%s\n' "$word" | sed 's/%20/ /g; s/%25/%/g' ;;
    esac
  done
}
wait_for_line() {
  for _ in $(seq 100); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
normalise() {
  sed -E 's/(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}/<date>/g; s/(127\.0\.0\.1a)[0-9]+/\1<port>/g; s#(/[A-Za-z0-9._-]+)*/tmp\.[A-Za-z0-9]{10}#<work>#g'
}
