#!/bin/sh
# Runs a test in a network namespace of its own with only loopback up, so that
# nothing it binds, joins or sends reaches the host's network. Without the
# right to make one (not root) the test runs as it is, after a note.
if unshare -n true 2>/dev/null; then
  exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
echo "note: no network namespace of its own (needs root); running in the host's" >&2
exec "$@"
