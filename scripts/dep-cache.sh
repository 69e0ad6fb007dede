# What the cross builds' dependency caches share (scripts/windows/deps.sh,
# scripts/web/deps.sh): a cache on the machine, named by a key of everything
# that goes into it, built in a folder of its own and renamed into place only
# when whole, one build at a time; sources from Debian's archive alone. Source
# it, then:
#
#   cache_begin NAME KEY        # sets cache_root and prefix; when that cache
#                               # is complete, prints its prefix and exits;
#                               # else sets work and stage (install with
#                               # DESTDIR=$stage, the final prefix baked in)
#   cache_sources SOURCE=VERSION...   # Debian's sources of exactly those
#                               # versions, unpacked with Debian's patches
#                               # into $work/src
#   cache_finish SUMMARY        # marks it complete, puts it in place, prints
#                               # its prefix; older caches of NAME go
#
# NAME's cache lives in $WR_<NAME>_CACHE when that is set, else under
# /var/cache (root) or ~/.cache, as wiener-rosenblueth-NAME.

cache_root_of() {  # name
  local var
  var=WR_$(echo "$1" | tr '[:lower:]' '[:upper:]')_CACHE
  if [ -n "${!var:-}" ]; then
    echo "${!var}"
  elif [ "$(id -u)" -eq 0 ]; then
    echo "/var/cache/wiener-rosenblueth-$1"
  else
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/wiener-rosenblueth-$1"
  fi
}

cache_key() {  # reads what the cache is made of, prints its key
  sha256sum | cut -c1-16
}

cache_begin() {  # name, key (cache_key)
  cache_name=$1
  cache_root=$(cache_root_of "$1")
  key=$2
  prefix=$cache_root/$key
  if [ -f "$prefix/.complete" ]; then
    echo "$cache_name deps: cached in $prefix" >&2
    echo "$prefix"
    exit 0
  fi
  mkdir -p "$cache_root"
  # One build at a time; a build folder left by one that was killed is removed.
  exec 9>"$cache_root/.lock"
  flock 9
  if [ -f "$prefix/.complete" ]; then
    echo "$cache_name deps: cached in $prefix" >&2
    echo "$prefix"
    exit 0
  fi
  rm -rf "$cache_root"/.build-*
  work=$(mktemp -d "$cache_root/.build-$key.XXXXXX")
  trap 'status=$?; rm -rf "$work"; ((status == 0)) || echo "$cache_name deps: failed (status $status)" >&2' EXIT
  trap 'echo "$cache_name deps: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
  trap 'exit 130' INT TERM
  stage=$work/stage
  cache_started=$SECONDS
}

cache_sources() {  # source=version...
  # Every Debian archive the machine's apt uses (deb822 .sources files and
  # one-line lists), turned into deb-src lines for a private apt state.
  local apt_dir=$work/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk 'BEGIN { RS = ""; FS = "\n" }
           { types = uris = suites = comps = signed = ""
             for (i = 1; i <= NF; i++) {
               split($i, kv, ":[ \t]*"); k = tolower(kv[1]); v = substr($i, length(kv[1]) + 2)
               sub(/^[ \t]+/, "", v)
               if (k == "types") types = v; else if (k == "uris") uris = v
               else if (k == "suites") suites = v; else if (k == "components") comps = v
               else if (k == "signed-by") signed = v
             }
             if (types !~ /(^| )deb( |$)/) next
             n = split(uris, u, " "); m = split(suites, s, " ")
             for (a = 1; a <= n; a++) {
               if (u[a] !~ /\/debian(-security)?\/?$/) continue
               for (b = 1; b <= m; b++)
                 printf "deb-src %s%s %s %s\n", (signed ? "[signed-by=" signed "] " : ""), u[a], s[b], comps
             } }' "$f"
    done
    (cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true) |
      awk '$1 == "deb" { line = $0; sub(/^deb/, "deb-src", line)
                         for (i = 2; i <= NF; i++) if ($i !~ /^\[/) { if ($i ~ /\/debian(-security)?\/?$/) print line; break } }'
  } | sort -u > "$apt_dir/sources.list"
  if [ ! -s "$apt_dir/sources.list" ]; then
    echo "$cache_name deps: no Debian archive in the machine's apt sources" >&2
    exit 1
  fi
  local apt_private=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
                     -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
                     -o Dir::State::status=/var/lib/dpkg/status -o APT::Sandbox::User=root)
  apt-get "${apt_private[@]}" -q update >&2
  mkdir -p "$work/src"
  (cd "$work/src" &&
   apt-get "${apt_private[@]}" -q source --download-only "$@" >&2 &&
   for dsc in *.dsc; do dpkg-source --no-check -x "$dsc" >&2; done)
}

# The unpacked source folder of a Debian source package.
cache_source_dir() {  # source
  find "$work/src" -maxdepth 1 -type d -name "$1-*" | head -n 1
}

cache_finish() {  # summary
  printf '%s\n' "$1" > "$stage$prefix/.complete"
  rm -rf "$prefix"
  mv "$stage$prefix" "$prefix"
  # Caches of other keys are outdated: only one is kept.
  find "$cache_root" -mindepth 1 -maxdepth 1 -not -name "$key" -not -name ".build-*" -not -name .lock -exec rm -rf {} +
  echo "$cache_name deps: built in $(((SECONDS - cache_started) / 60)) min $(((SECONDS - cache_started) % 60)) s, $(du -sh "$prefix" | cut -f1)" >&2
  echo "$prefix"
}
