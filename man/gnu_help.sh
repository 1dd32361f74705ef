#!/bin/sh
# Stands in for ovix-cli ($OVIX_CLI) when help2man reads its --help and --version. help2man
# finds the synopsis and the option list only in GNU's layout ("Usage:", "  or:", "Options:"),
# so the help is shown in that layout; the words are the program's own.
set -eu
if [ "${1:-}" != "--help" ]; then
  exec "$OVIX_CLI" "$@"
fi
"$OVIX_CLI" --help | awk '
  /^[Uu]sage:/ { sub(/^usage:/, "Usage:"); print; in_usage = 1; next }
  in_usage && /^       [^ ]/ { sub(/^       /, "  or:  "); print; next }
  { in_usage = 0 }
  /^Options:/ { has_heading = 1 }
  /^  +-/ && !has_heading { if (previous != "") print ""; print "Options:"; has_heading = 1 }
  { print; previous = $0 }'
