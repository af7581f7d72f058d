# Sourced by the scripts: installs the Debian packages the build and the
# tests need, when any of them is missing.
PL_PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libgtest-dev libgmock-dev
  libbenchmark-dev libpng-dev libcurl4 libx11-dev libxext-dev xvfb x11-utils x11-apps imagemagick
  python3"

pl_install_deps() {
  local missing=""
  for p in $PL_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  if [ -n "$missing" ]; then
    echo "Installing:$missing"
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
  fi
}
