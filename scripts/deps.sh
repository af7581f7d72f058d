# Sourced by the scripts: installs the Debian packages the build and the
# tests need, when any of them is missing.
PL_PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libgtest-dev libgmock-dev
  libbenchmark-dev libpng-dev libcurl4 libx11-dev libxext-dev libxrender-dev xvfb x11-utils x11-apps imagemagick
  python3"

# How long to wait for the package lock, in seconds.
PL_APT_LOCK_WAIT="${PL_APT_LOCK_WAIT:-300}"

pl_install_deps() {
  local missing=""
  for p in $PL_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  if [ -n "$missing" ]; then
    echo "Installing:$missing"
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo="sudo"
    # Another package manager (an unattended update on a fresh machine) may
    # hold the dpkg lock for a while: wait for it rather than fail at once.
    local wait="-o DPkg::Lock::Timeout=$PL_APT_LOCK_WAIT"
    if fuser /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock >/dev/null 2>&1; then
      echo "Another package manager is running; waiting up to $PL_APT_LOCK_WAIT s for it to finish"
    fi
    $sudo apt-get $wait update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get $wait install -y -qq --no-install-recommends $missing
  fi
}
